#include "engine/nav/nav_world.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "engine/nav/navmesh.h"
#include "engine/physics/physics.h"
#include "platform/random.h"

using namespace tz;

namespace {

// A 24 × 24 floor with a wall across the middle (open at both ends) and a walled-off
// pen in one corner.
std::vector<vec3> arena() {
  std::vector<vec3> t;
  boxTriangles({0, -0.5f, 0}, {24, 1, 24}, t);
  boxTriangles({0, 1, 0}, {1, 2, 14}, t);  // the wall: z in [-7, 7]
  for (vec3 c : {vec3(4.5f, 1, 8.5f), vec3(9.5f, 1, 8.5f)}) boxTriangles(c, {0.5f, 2, 5.5f}, t);
  for (vec3 c : {vec3(7, 1, 6), vec3(7, 1, 11)}) boxTriangles(c, {5.5f, 2, 0.5f}, t);
  return t;
}

float pathLength(const NavPath& p) {
  float len = 0;
  for (size_t i = 1; i < p.points.size(); ++i) len += glm::distance(p.points[i - 1], p.points[i]);
  return len;
}

class NavArena : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    mesh = new NavMesh;
    ASSERT_TRUE(mesh->build(arena()));
  }
  static void TearDownTestSuite() { delete mesh; }
  static NavMesh* mesh;
};
NavMesh* NavArena::mesh = nullptr;

TEST_F(NavArena, PathGoesAroundTheWall) {
  NavPath p;
  ASSERT_TRUE(mesh->findPath({-4, 0, 0}, {4, 0, 0}, p));
  EXPECT_TRUE(p.complete);
  ASSERT_GE(p.points.size(), 3u);
  EXPECT_NEAR(glm::distance(p.points.back(), vec3(4, 0, 0)), 0, 0.3f);
  // Around an end of the wall, keeping the agent radius off it.
  float maxAbsZ = 0;
  for (vec3 q : p.points) maxAbsZ = std::max(maxAbsZ, std::abs(q.z));
  EXPECT_GT(maxAbsZ, 7.3f);
  EXPECT_GT(pathLength(p), 2 * std::sqrt(16.f + 49.f));
  for (size_t i = 1; i < p.points.size(); ++i) {
    vec3 a = p.points[i - 1], b = p.points[i];
    EXPECT_FALSE(a.x * b.x < 0 && std::abs(a.z) < 7 && std::abs(b.z) < 7)
        << "segment " << i << " crosses the wall";
  }
}

TEST_F(NavArena, UnreachableTargetGivesAPartialPath) {
  NavPath p;
  ASSERT_TRUE(mesh->findPath({0, 0, -10}, {7, 0, 8.5f}, p));  // inside the pen
  EXPECT_FALSE(p.complete);
  EXPECT_GT(glm::distance(p.points.back(), vec3(7, 0, 8.5f)), 2.5f);

  // Off the mesh entirely.
  EXPECT_FALSE(mesh->findPath({0, 0, -10}, {100, 0, 0}, p));
  vec3 q;
  EXPECT_FALSE(mesh->nearestPoint({100, 0, 0}, q));
}

TEST_F(NavArena, NearestAndRandomPointsLieOnTheFloor) {
  vec3 q;
  ASSERT_TRUE(mesh->nearestPoint({-5, 1.5f, 3}, q));
  EXPECT_NEAR(q.y, 0, 0.2f);
  ASSERT_TRUE(mesh->nearestPoint({0.1f, 0, 0}, q));  // inside the wall: pushed out
  EXPECT_GE(std::abs(q.x), 0.5f + 0.3f);

  Random a(7), b(7);
  for (int i = 0; i < 20; ++i) {
    vec3 p1, p2;
    ASSERT_TRUE(mesh->randomPointNear({-6, 0, 0}, 3, a, p1));
    ASSERT_TRUE(mesh->randomPointNear({-6, 0, 0}, 3, b, p2));
    EXPECT_EQ(p1, p2);  // seeded: runs repeat
    EXPECT_NEAR(p1.y, 0, 0.2f);
    EXPECT_LT(p1.x, -0.5f);  // never across the wall
  }

  vec3 hit;
  EXPECT_FALSE(mesh->raycast({-4, 0, 0}, {4, 0, 0}, hit));
  EXPECT_NEAR(hit.x, -0.9f, 0.15f);
  EXPECT_TRUE(mesh->raycast({-4, 0, -9}, {4, 0, -9}, hit));
}

TEST_F(NavArena, CrowdAgentsReachTheirTargetsWithoutPilingUp) {
  NavCrowd crowd(16);
  ASSERT_TRUE(crowd.init(*mesh));
  std::vector<int> ids;
  std::vector<vec3> goals;
  for (int i = 0; i < 6; ++i) {
    int id = crowd.addAgent({-6, 0, -3 + float(i)}, 0.4f, 3.5f);
    ASSERT_GE(id, 0);
    ids.push_back(id);
    goals.push_back(vec3(6, 0, -2.5f + float(i)));  // side by side on the far side
    ASSERT_TRUE(crowd.setTarget(id, goals.back()));
  }
  float closest = 1e9f;
  for (int step = 0; step < 50 * 15; ++step) {
    crowd.update(0.02f);
    if (step > 50 * 10) {
      for (size_t i = 0; i < ids.size(); ++i)
        for (size_t j = i + 1; j < ids.size(); ++j)
          closest = std::min(closest, glm::distance(crowd.position(ids[i]), crowd.position(ids[j])));
    }
    for (int id : ids) ASSERT_LT(std::abs(crowd.position(id).x), 11.7f);
  }
  for (size_t i = 0; i < ids.size(); ++i)
    EXPECT_LT(glm::distance(crowd.position(ids[i]), goals[i]), 0.5f) << i;
  EXPECT_GT(closest, 0.5f);  // two radii are 0.8: some squeeze, no stacking

  crowd.removeAgent(ids[0]);
  EXPECT_FALSE(crowd.hasAgent(ids[0]));
  EXPECT_EQ(crowd.agentCount(), 5);
  EXPECT_FALSE(crowd.setTarget(ids[0], goals[0]));
  crowd.init(*mesh);  // a rebuild drops every handle
  EXPECT_FALSE(crowd.hasAgent(ids[1]));
  EXPECT_EQ(crowd.position(ids[1]), vec3(0));
}

// Targets set in one frame are handed to the crowd over several updates: until then each
// one still counts as the agent's target, and a stop in between cancels it.
TEST_F(NavArena, TargetsSetTogetherAreAllWalkedAndAStopInBetweenHolds) {
  NavCrowd crowd(32);
  ASSERT_TRUE(crowd.init(*mesh));
  std::vector<int> ids;
  std::vector<vec3> starts, goals;
  for (int i = 0; i < 24; ++i) {
    starts.push_back(vec3(-10 + float(i % 3) * 1.2f, 0, -6 + float(i / 3) * 1.6f));
    goals.push_back(starts.back() + vec3(5, 0, 0));
    ids.push_back(crowd.addAgent(starts.back(), 0.4f, 3.5f));
    ASSERT_GE(ids.back(), 0);
  }
  crowd.update(0.02f);
  for (size_t i = 0; i < ids.size(); ++i) ASSERT_TRUE(crowd.setTarget(ids[i], goals[i]));
  for (size_t i = 0; i < ids.size(); ++i) {
    vec3 t;
    ASSERT_TRUE(crowd.target(ids[i], t)) << i;
    EXPECT_LT(glm::distance(t, goals[i]), 0.1f) << i;
  }
  crowd.update(0.02f);
  for (size_t i = 1; i < ids.size(); i += 4) crowd.stop(ids[i]);  // some taken on already
  for (int step = 0; step < 50 * 6; ++step) crowd.update(0.02f);
  for (size_t i = 0; i < ids.size(); ++i) {
    vec3 t;
    if (i % 4 == 1) {
      EXPECT_FALSE(crowd.target(ids[i], t)) << i;
      EXPECT_LT(glm::distance(crowd.position(ids[i]), starts[i]), 1.5f) << i;
    } else {
      EXPECT_LT(glm::distance(crowd.position(ids[i]), goals[i]), 0.6f) << i;
    }
  }
}

TEST(NavScene, BuildsFromStaticCollidersOnFirstUseAndAfterAReplacement) {
  World world{Services{}, ""};
  auto addBox = [&](vec3 pos, vec3 size) {
    GameObject* o = world.createObject("box");
    o->setLocalPosition(pos);
    o->addComponent<BoxCollider>()->size = size;
    return o;
  };
  addBox({0, -0.5f, 0}, {24, 1, 24});
  addBox({0, 1, 0}, {1, 2, 14});
  // Bodies move: a crate with a Rigidbody is no obstacle for the mesh.
  GameObject* crate = addBox({0, 0.5f, -9}, vec3(2));
  crate->addComponent<Rigidbody>();
  // Creation steps have not run yet: the mesh is read from the scene itself.
  NavWorld& nav = world.system<NavWorld>();
  NavPath p;
  ASSERT_TRUE(nav.mesh().findPath({-4, 0, -9}, {4, 0, -9}, p));
  EXPECT_TRUE(p.complete);
  EXPECT_NEAR(pathLength(p), 8, 0.3f);
  ASSERT_TRUE(nav.mesh().findPath({-4, 0, 0}, {4, 0, 0}, p));
  EXPECT_GT(pathLength(p), 14);

  int id = nav.crowd().addAgent({-4, 0, -9}, 0.4f, 3);
  ASSERT_GE(id, 0);
  ASSERT_TRUE(nav.crowd().setTarget(id, {4, 0, -9}));
  for (int i = 0; i < 200; ++i) world.frame(0.02);  // the crowd moves in the physics steps
  EXPECT_LT(glm::distance(nav.crowd().position(id), vec3(4, 0, -9)), 0.5f);

  // A new scene without the wall: the old mesh and agents are gone, the new mesh is open.
  world.clearSceneObjects();
  world.notifySceneReplaced();
  addBox({0, -0.5f, 0}, {24, 1, 24});
  EXPECT_FALSE(nav.crowd().hasAgent(id));
  ASSERT_TRUE(nav.mesh().findPath({-4, 0, 0}, {4, 0, 0}, p));
  EXPECT_NEAR(pathLength(p), 8, 0.3f);
}

// A baked mesh stands in for the build only when it was baked from the same geometry and
// arrived whole; otherwise the scene builds its own, as if nothing had been offered.
TEST(NavScene, ABakedMeshIsUsedOnlyForTheGeometryItWasBakedFrom) {
  World world{Services{}, ""};
  GameObject* floor = world.createObject("floor");
  floor->setLocalPosition({0, -0.5f, 0});
  floor->addComponent<BoxCollider>()->size = {24, 1, 24};
  GameObject* wall = world.createObject("wall");
  wall->setLocalPosition({0, 1, 0});
  wall->addComponent<BoxCollider>()->size = {1, 2, 14};
  NavWorld& nav = world.system<NavWorld>();
  ASSERT_TRUE(nav.rebuild());
  EXPECT_FALSE(nav.lastWasBaked());
  const std::vector<unsigned char> baked = nav.bakedFile();
  const int polys = nav.mesh().polygonCount();

  struct Case {
    const char* what;
    std::vector<unsigned char> file;
    bool moveWall;
    bool used;
  } cases[] = {
      {"the same scene", baked, false, true},
      {"a flipped bit", baked, false, false},
      {"cut short", std::vector<unsigned char>(baked.begin(), baked.end() - 40), false, false},
      {"nothing", {}, false, false},
      {"a wall moved since", baked, true, false},
  };
  cases[1].file[baked.size() / 2] ^= 4;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    wall->setLocalPosition({c.moveWall ? 3.0f : 0.0f, 1, 0});
    nav.offerBaked(c.file);
    ASSERT_TRUE(nav.rebuild());
    EXPECT_EQ(nav.lastWasBaked(), c.used);
    NavPath p;
    ASSERT_TRUE(
        nav.mesh().findPath({-4 + wall->localPosition().x, 0, 0}, {4 + wall->localPosition().x, 0, 0}, p));
    EXPECT_GT(pathLength(p), 14);  // around the wall, wherever it stands now
    if (c.used) {
      EXPECT_EQ(nav.mesh().polygonCount(), polys);
    }
  }
}

// A big crowd steps agents far from the viewer in one update of several: such an agent
// still walks at its speed, reports its velocity in metres per second, and its place
// moves on at every update.
TEST(NavCrowdRates, AFarAgentOfABigCrowdKeepsItsPace) {
  std::vector<vec3> floor;
  boxTriangles({0, -0.5f, 0}, {60, 1, 60}, floor);
  NavMesh mesh;
  ASSERT_TRUE(mesh.build(floor));
  NavCrowd crowd(16);
  ASSERT_TRUE(crowd.init(mesh));
  const float speed = 2;
  const int near = crowd.addAgent({-20, 0, -10}, 0.4f, speed);
  const int far = crowd.addAgent({-20, 0, 10}, 0.4f, speed);
  for (int i = 0; i < NavCrowd::kSmallCrowd; ++i)  // standing, well away
    ASSERT_GE(crowd.addAgent({-25 + float(i % 16) * 2, 0, 22 + float(i / 16) * 2}, 0.4f, speed), 0);
  crowd.setViewDistance(far, 40);
  ASSERT_TRUE(crowd.setTarget(near, {20, 0, -10}));
  ASSERT_TRUE(crowd.setTarget(far, {20, 0, 10}));

  float lastX = crowd.position(far).x;
  for (int step = 0; step < 100; ++step) {  // 2 s
    crowd.update(0.02f);
    const float x = crowd.position(far).x;
    if (step > 10) {
      EXPECT_GT(x, lastX) << "step " << step;
    }
    lastX = x;
    EXPECT_LE(glm::length(crowd.velocity(far)), speed * 1.01f) << "step " << step;
  }
  const float walkedNear = crowd.position(near).x + 20, walkedFar = crowd.position(far).x + 20;
  EXPECT_GT(walkedNear, 3.0f);
  EXPECT_NEAR(walkedFar, walkedNear, 0.05f * walkedNear);
  EXPECT_NEAR(crowd.velocity(far).x, speed, 0.05f * speed);
}

TEST(NavScene, EveryOneOf256AgentsMoves) {
  World world{Services{}, ""};
  world.createObject("floor")->addComponent<BoxCollider>()->size = {70, 1, 70};
  world.objects().back()->setLocalPosition({0, -0.5f, 0});
  NavWorld& nav = world.system<NavWorld>();
  Random rng(5);
  std::vector<int> ids;
  std::vector<vec3> starts;
  // Each agent is sent off as it joins, so the crowd grows under agents that are moving.
  for (int i = 0; i < 256; ++i) {
    const vec3 start(-30 + 4.f * float(i % 16), 0, -30 + 4.f * float(i / 16));
    const int id = nav.crowd().addAgent(start, 0.4f, 3.5f);
    ASSERT_GE(id, 0) << i;
    ASSERT_TRUE(nav.crowd().setTarget(id, {rng.rangef(-30, 30), 0, rng.rangef(-30, 30)}));
    ids.push_back(id);
    starts.push_back(start);
  }
  EXPECT_GE(nav.crowd().capacity(), 256);
  for (int f = 0; f < 600; ++f) world.frame(1.0 / 60);  // 10 s
  for (size_t i = 0; i < ids.size(); ++i) {
    ASSERT_TRUE(nav.crowd().hasAgent(ids[i])) << i;
    EXPECT_GT(glm::distance(nav.crowd().position(ids[i]), starts[i]), 1.0f)
        << "agent " << i << " never moved";
  }
}

}  // namespace
