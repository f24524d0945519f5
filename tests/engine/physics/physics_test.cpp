#include "engine/physics/physics.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "engine/world.h"

using namespace tz;

namespace {

// A world driven by its own frame loop: one frame of 0.02 s is one physics step.
class PhysicsScene : public ::testing::Test {
 protected:
  World world{Services{}, ""};
  PhysicsWorld& physics() { return world.system<PhysicsWorld>(); }
  void steps(int n) {
    for (int i = 0; i < n; ++i) world.frame(0.02);
  }
  GameObject* box(const std::string& name, vec3 pos, vec3 size, int layer = 0) {
    GameObject* o = world.createObject(name);
    o->setLocalPosition(pos);
    o->layer = layer;
    o->addComponent<BoxCollider>()->size = size;
    return o;
  }
  GameObject* ground() { return box("ground", {0, -0.5f, 0}, {40, 1, 40}); }
  Rigidbody* body(GameObject* o, float mass = 1) {
    auto* rb = o->addComponent<Rigidbody>();
    rb->mass = mass;
    return rb;
  }
};

TEST_F(PhysicsScene, BodiesFallAndRestOnTheGround) {
  ground();
  GameObject* cube = box("cube", {-4, 5, 0}, vec3(1));
  body(cube);
  GameObject* ball = world.createObject("ball");
  ball->setLocalPosition({0, 3, 0});
  ball->addComponent<SphereCollider>()->radius = 0.5f;
  body(ball);
  GameObject* pill = world.createObject("pill");
  pill->setLocalPosition({4, 4, 0});
  auto* cap = pill->addComponent<CapsuleCollider>();
  cap->radius = 0.3f;
  cap->height = 1.8f;
  body(pill)->freezeRotation = true;

  steps(20);
  EXPECT_LT(cube->position().y, 5.0f);  // falling by then
  steps(180);
  // Resting on their lowest points; rotation frozen keeps the capsule upright.
  EXPECT_NEAR(cube->position().y, 0.5f, 0.05f);
  EXPECT_NEAR(ball->position().y, 0.5f, 0.05f);
  EXPECT_NEAR(pill->position().y, 0.9f, 0.05f);
  EXPECT_NEAR(glm::length(cube->getComponent<Rigidbody>()->velocity()), 0, 0.05f);
  EXPECT_NEAR(cube->position().x, -4, 0.05f);
}

TEST_F(PhysicsScene, ImpulseActsAlongWorldAxesWhateverTheFacing) {
  GameObject* o = box("o", {0, 10, 0}, vec3(1));
  o->setEulerAngles({0, 90, 0});
  Rigidbody* rb = body(o, 2);
  rb->useGravity = false;
  // Before its first frame the body does not exist yet: the push must still count.
  rb->addForce({0, 0, 10}, ForceMode::Impulse);
  steps(1);
  EXPECT_NEAR(rb->velocity().z, 5, 1e-4f);
  EXPECT_NEAR(rb->velocity().x, 0, 1e-4f);
  rb->addForce({4, 0, 0}, ForceMode::Impulse);
  EXPECT_NEAR(rb->velocity().x, 2, 1e-4f);
  steps(50);  // one second
  EXPECT_NEAR(o->position().z, 5 + 0.1f, 0.05f);
  EXPECT_NEAR(o->position().x, 2, 0.05f);
  EXPECT_NEAR(o->position().y, 10, 1e-3f);

  // Kinematic bodies ignore pushes; standing still they have no velocity.
  rb->isKinematic = true;
  steps(2);
  rb->addForce({0, 100, 0}, ForceMode::Impulse);
  EXPECT_NEAR(glm::length(rb->velocity()), 0, 1e-4f);
}

class PhysicsRays : public PhysicsScene {
 protected:
  void SetUp() override {
    shooter = world.createObject("shooter");
    part = box("shooterPart", {1, 0, 0}, vec3(0.5f));
    part->setParent(shooter, false);
    part->setLocalPosition({1, 0, 0});
    near = box("near", {5, 0, 0}, vec3(1), 0);
    mid = box("mid", {10, 0, 0}, vec3(1), 1);
    far = box("far", {15, 0, 0}, vec3(1), 2);
    far->tag = "Finish";
    trigger = box("trigger", {3, 0, 0}, vec3(1));
    trigger->getComponent<BoxCollider>()->isTrigger = true;
    steps(1);
  }
  GameObject* shoot(uint32_t mask = ~0u, bool triggers = false, const RayFilter* f = nullptr) {
    RayHit h;
    return physics().raycast({0, 0, 0}, {1, 0, 0}, 100, h, mask, triggers, f) ? h.object : nullptr;
  }
  GameObject *shooter, *part, *near, *mid, *far, *trigger;
};

TEST_F(PhysicsRays, ClosestHitReportsTheNearestCollider) {
  RayHit h;
  ASSERT_TRUE(physics().raycast({0, 0, 0}, {2, 0, 0}, 100, h));  // direction need not be unit
  EXPECT_EQ(h.object, part);
  EXPECT_EQ(h.collider, part->getComponent<BoxCollider>());
  EXPECT_NEAR(h.distance, 0.75f, 1e-3f);
  EXPECT_NEAR(h.point.x, 0.75f, 1e-3f);
  EXPECT_NEAR(h.normal.x, -1, 1e-3f);
  EXPECT_EQ(h.rigidbody, nullptr);
  EXPECT_FALSE(physics().raycast({0, 0, 0}, {1, 0, 0}, 0.7f, h));  // out of reach
  EXPECT_FALSE(physics().raycast({0, 0, 0}, {0, 1, 0}, 100, h));
  EXPECT_FALSE(physics().raycast({0, 0, 0}, {0, 0, 0}, 100, h));
}

TEST_F(PhysicsRays, MasksTriggersAndIgnoreLists) {
  RayFilter own;
  own.ignore = {shooter};  // the shooter and its parts
  RayFilter tags;
  tags.ignore = {shooter};
  const std::vector<std::string> finish{"Finish"};
  tags.ignoreTags = finish;
  RayFilter many;  // past the list's in-place room, the shooter last
  for (GameObject* o : {trigger, mid, trigger, near, shooter}) many.ignore.push_back(o);
  RayFilter custom;
  custom.accept = [&](const GameObject& o) { return &o == far; };
  struct Case {
    const char* what;
    uint32_t mask;
    bool triggers;
    const RayFilter* filter;
    GameObject* expected;
  };
  const Case cases[] = {
      {"everything", ~0u, false, nullptr, part},
      {"shooter ignored", ~0u, false, &own, near},
      {"triggers when asked", ~0u, true, &own, trigger},
      {"layer 0 masked out", ~1u, false, nullptr, mid},
      {"only layer 2", 1u << 2, false, nullptr, far},
      {"tag ignored", 1u << 2, false, &tags, nullptr},
      {"callback", ~0u, false, &custom, far},
      {"five ignored", ~0u, false, &many, far},
  };
  for (const Case& c : cases) EXPECT_EQ(shoot(c.mask, c.triggers, c.filter), c.expected) << c.what;
}

TEST_F(PhysicsRays, AllHitsAreSortedAndOnePerCollider) {
  // A mesh made of two boxes: the ray crosses four faces of one collider.
  GameObject* wall = world.createObject("wall");
  wall->setLocalPosition({7, 0, 0});
  auto* mesh = wall->addComponent<MeshCollider>();
  mesh->boxCenters = {{0, 0, 0}, {1, 0, 0}};
  mesh->boxSizes = {vec3(0.5f), vec3(0.5f)};
  steps(1);
  auto hits = physics().raycastAll({0, 0, 0}, {1, 0, 0}, 100);
  std::vector<GameObject*> order;
  for (auto& h : hits) order.push_back(h.object);
  EXPECT_EQ(order, (std::vector<GameObject*>{part, near, wall, mid, far}));
  EXPECT_TRUE(std::is_sorted(hits.begin(), hits.end(),
                             [](const RayHit& a, const RayHit& b) { return a.distance < b.distance; }));
  EXPECT_NEAR(hits[2].distance, 6.75f, 1e-3f);
  EXPECT_EQ(hits[2].collider, mesh);

  // Reversed ray: still nearest first.
  auto back = physics().raycastAll({20, 0, 0}, {-1, 0, 0}, 100, ~0u, true);
  ASSERT_EQ(back.size(), 6u);
  EXPECT_EQ(back.front().object, far);
  EXPECT_EQ(back.back().object, part);

  RayHit h;
  EXPECT_FALSE(physics().linecast({0, 0, 0.9f}, {1.2f, 0, 0.9f}, h));
  EXPECT_TRUE(physics().linecast({0, 0, 0}, {1.9f, 0, 0}, h));
  EXPECT_EQ(h.object, part);
}

TEST_F(PhysicsRays, OverlapSphereFindsTouchingObjectsOnce) {
  auto found = physics().overlapSphere({4, 0, 0}, 0.6f);
  EXPECT_EQ(found, std::vector<GameObject*>{near});
  found = physics().overlapSphere({4, 0, 0}, 0.6f, ~0u, true);
  EXPECT_EQ(found.size(), 2u);
  EXPECT_TRUE(physics().overlapSphere({4, 0, 0}, 0.6f, ~1u).empty());
  EXPECT_TRUE(physics().overlapSphere({0, 5, 0}, 1).empty());
}

TEST_F(PhysicsRays, DestroyedAndInactiveObjectsStopBlocking) {
  size_t before = physics().bodyCount();
  world.destroy(part);
  EXPECT_EQ(shoot(), near);  // at once, before the end of the frame
  steps(1);
  EXPECT_EQ(shoot(), near);
  EXPECT_EQ(physics().bodyCount(), before - 1);

  near->setActive(false);
  steps(1);
  EXPECT_EQ(shoot(), mid);
  near->setActive(true);
  steps(1);
  EXPECT_EQ(shoot(), near);

  near->getComponent<BoxCollider>()->enabled = false;
  steps(1);
  EXPECT_EQ(shoot(), mid);
}

TEST_F(PhysicsScene, TeleportsAndParentMovesKeepBodiesInStep) {
  ground();
  GameObject* crate = box("crate", {0, 0.5f, 0}, vec3(1));
  Rigidbody* rb = body(crate);
  GameObject* post = box("post", {0, 1, 5}, {1, 2, 1});
  steps(30);
  ASSERT_NEAR(crate->position().y, 0.5f, 0.05f);

  // The crate is put up high elsewhere: it falls from there, it is not pulled back.
  crate->setPosition({10, 3, 0});
  steps(1);
  EXPECT_NEAR(crate->position().x, 10, 1e-3f);
  EXPECT_GT(crate->position().y, 2.9f);
  steps(100);
  EXPECT_NEAR(crate->position().x, 10, 0.05f);
  EXPECT_NEAR(crate->position().y, 0.5f, 0.05f);
  EXPECT_NEAR(rb->velocity().y, 0, 0.05f);

  // A static collider moved through its parent is found at its new place.
  GameObject* holder = world.createObject("holder");
  post->setParent(holder, true);
  holder->setLocalPosition({0, 0, 20});
  steps(1);
  RayHit h;
  ASSERT_TRUE(physics().raycast({0, 1, 0}, {0, 0, 1}, 100, h));
  EXPECT_EQ(h.object, post);
  EXPECT_NEAR(h.distance, 24.5f, 1e-3f);

  // Scale counts: a doubled post is twice as thick.
  holder->setLocalScale(vec3(2));
  steps(1);
  ASSERT_TRUE(physics().raycast({0, 1, 0}, {0, 0, 1}, 100, h));
  EXPECT_NEAR(h.point.z, 20 + 10 - 1, 1e-3f);
}

// The bodies look again only at objects whose placement stamp moved: each way of moving
// a collider, however far up its chain, must reach its body; a write of the value it
// already has must not (it would wake a body at rest).
TEST_F(PhysicsScene, EveryWayOfMovingAColliderReachesItsBodyAndNoOtherWakesOne) {
  GameObject* base = world.createObject("base");
  GameObject* holder = world.createObject("holder", base);
  GameObject* post = box("post", {0, 1, 5}, {1, 2, 1});
  post->setParent(holder, false);
  GameObject* elsewhere = world.createObject("elsewhere");
  elsewhere->setLocalPosition({0, 0, 10});
  auto hitAt = [&]() -> float {
    steps(1);
    RayHit h;
    return physics().raycast({0, 1, 0}, {0, 0, 1}, 100, h) && h.object == post ? h.distance : -1;
  };
  EXPECT_NEAR(hitAt(), 4.5f, 1e-3f);
  base->setLocalRotation(quatFromEuler({0, 180, 0}));
  EXPECT_EQ(hitAt(), -1) << "turned behind the ray by its grandparent";
  base->setLocalRotation(quat(1, 0, 0, 0));
  EXPECT_NEAR(hitAt(), 4.5f, 1e-3f);
  post->setParent(elsewhere, false);
  EXPECT_NEAR(hitAt(), 14.5f, 1e-3f) << "a new parent, its local place kept";
  elsewhere->setActive(false);
  EXPECT_EQ(hitAt(), -1);
  elsewhere->setActive(true);
  EXPECT_NEAR(hitAt(), 14.5f, 1e-3f);

  ground();
  GameObject* crate = box("crate", {3, 0.5f, 0}, vec3(1));
  Rigidbody* rb = body(crate);
  steps(200);
  ASSERT_TRUE(rb->isSleeping());
  for (int i = 0; i < 50; ++i) {
    crate->setLocalPosition(crate->localPosition());
    crate->setLocalRotation(crate->localRotation());
    steps(1);
  }
  EXPECT_TRUE(rb->isSleeping()) << "writing the same placement is no move";
  crate->setLocalPosition(crate->localPosition() + vec3(0, 1, 0));
  steps(1);
  EXPECT_FALSE(rb->isSleeping());
}

// A limb stretched by its animation, every step: each kind of collider answers at its new
// size and centre, under a simulated body as on a character.
TEST_F(PhysicsScene, CollidersScaledStepByStepAnswerAtTheirNewSize) {
  GameObject* rig = world.createObject("rig");
  body(rig)->isKinematic = true;
  struct Case {
    const char* kind;
    float x;
    float topAtScale1, topAtScale2;  // the top of the collider, centred 1 above its object
  };
  const Case cases[] = {{"box", -4, 1.5f, 3}, {"sphere", 0, 1.5f, 3}, {"capsule", 4, 2, 4}};
  std::vector<GameObject*> limbs;
  for (const Case& c : cases) {
    GameObject* limb = world.createObject(c.kind);
    limb->setParent(rig, false);
    limb->setLocalPosition({c.x, 0, 0});
    Collider* col = nullptr;
    if (c.kind == std::string("box"))
      col = limb->addComponent<BoxCollider>();
    else if (c.kind == std::string("sphere"))
      col = limb->addComponent<SphereCollider>();
    else
      col = limb->addComponent<CapsuleCollider>();
    col->center = {0, 1, 0};
    limbs.push_back(limb);
  }
  auto topOf = [&](const Case& c) {
    RayHit h;
    EXPECT_TRUE(physics().raycast({c.x, 10, 0}, {0, -1, 0}, 100, h)) << c.kind;
    return 10 - h.distance;
  };
  steps(1);
  for (float y : {2.0f, 1.0f, 2.0f}) {
    for (GameObject* limb : limbs) limb->setLocalScale({1, y, 1});
    steps(1);
    for (const Case& c : cases)
      EXPECT_NEAR(topOf(c), y == 1 ? c.topAtScale1 : c.topAtScale2, 1e-3f) << c.kind;
  }
}

TEST_F(PhysicsScene, KinematicBodiesFollowTheirObjects) {
  ground();
  GameObject* lift = box("lift", {0, 2, 0}, vec3(1));
  Rigidbody* rb = body(lift);
  rb->isKinematic = true;
  steps(10);
  EXPECT_EQ(lift->position(), vec3(0, 2, 0));  // no gravity on kinematic bodies
  lift->setLocalPosition({3, 2, 0});
  steps(1);
  RayHit h;
  ASSERT_TRUE(physics().raycast({3, 10, 0}, {0, -1, 0}, 100, h));
  EXPECT_EQ(h.object, lift);
  EXPECT_EQ(h.rigidbody, rb);

  // Switched to dynamic at run time (a ragdoll letting go): it falls.
  rb->isKinematic = false;
  steps(100);
  EXPECT_NEAR(lift->position().y, 0.5f, 0.05f);
  EXPECT_NEAR(lift->position().x, 3, 0.05f);  // starts from rest, not with the teleport's speed
}

TEST_F(PhysicsScene, CompoundBodyReportsTheColliderHit) {
  GameObject* o = world.createObject("figure");
  o->setLocalPosition({0, 0, 5});
  auto* torso = o->addComponent<BoxCollider>();
  auto* head = o->addComponent<SphereCollider>();
  head->radius = 0.25f;
  head->center = {0, 1, 0};
  body(o)->useGravity = false;
  steps(1);
  RayHit h;
  ASSERT_TRUE(physics().raycast({0, 1, 0}, {0, 0, 1}, 100, h));
  EXPECT_EQ(h.collider, head);
  EXPECT_NEAR(h.distance, 4.75f, 1e-3f);
  ASSERT_TRUE(physics().raycast({0, 0, 0}, {0, 0, 1}, 100, h));
  EXPECT_EQ(h.collider, torso);
  EXPECT_EQ(h.rigidbody, o->getComponent<Rigidbody>());
}

// A dying figure's colliders go one by one: the bodies go with the first, and none of the
// others is rebuilt on the way (nor left behind, nor pointing at a freed collider).
TEST_F(PhysicsScene, ADestroyedFigureTakesAllItsBodiesWithoutLeavingAny) {
  const size_t empty = physics().bodyCount();
  auto figure = [&](const std::string& name, float z) {
    GameObject* o = world.createObject(name);
    o->setLocalPosition({0, 0, z});
    o->addComponent<BoxCollider>();
    o->addComponent<SphereCollider>()->center = {0, 1, 0};
    o->addComponent<CapsuleCollider>()->isTrigger = true;  // a body of its own beside the compound
    body(o)->useGravity = false;
    GameObject* gun = world.createObject(name + "Gun", o);
    gun->addComponent<BoxCollider>()->size = vec3(0.2f);
    return o;
  };
  GameObject* first = figure("first", 5);
  GameObject* second = figure("second", 10);
  steps(1);
  const size_t both = physics().bodyCount();
  EXPECT_EQ(both - empty, 6u);  // compound + trigger + gun, twice

  world.destroy(first);
  steps(1);
  EXPECT_EQ(physics().bodyCount(), both - 3);
  RayHit h;
  ASSERT_TRUE(physics().raycast({0, 0, 0}, {0, 0, 1}, 100, h));
  EXPECT_EQ(h.object, second);
  // The survivor still answers for its parts, and the same frame may also destroy it.
  ASSERT_TRUE(physics().raycast({0, 1, 0}, {0, 0, 1}, 100, h));
  EXPECT_EQ(h.collider, second->getComponent<SphereCollider>());
  world.destroy(second);
  steps(1);
  EXPECT_EQ(physics().bodyCount(), empty);
  EXPECT_FALSE(physics().raycast({0, 0, 0}, {0, 0, 1}, 100, h));
}

TEST_F(PhysicsScene, IgnoredLayersPassThrough) {
  box("ground", {0, -0.5f, 0}, {40, 1, 40}, 4);
  GameObject* a = box("a", {0, 2, 0}, vec3(1), 3);
  GameObject* b = box("b", {3, 2, 0}, vec3(1), 5);
  body(a);
  body(b);
  physics().ignoreLayerCollision(3, 4);
  EXPECT_FALSE(physics().layersCollide(4, 3));
  steps(60);
  EXPECT_LT(a->position().y, -1);
  EXPECT_NEAR(b->position().y, 0.5f, 0.05f);
}

TEST(PhysicsShapes, PrimitiveMeshesAreClosedAndWoundOutward) {
  // Positive enclosed volume means every face points out (what the navmesh reads as up).
  for (const char* name : {"box", "sphere", "capsule", "cylinder"}) {
    std::vector<vec3> t;
    primitiveTriangles(name, t);
    ASSERT_FALSE(t.empty()) << name;
    double vol = 0;
    for (size_t i = 0; i < t.size(); i += 3) vol += glm::dot(t[i], glm::cross(t[i + 1], t[i + 2])) / 6.0;
    EXPECT_GT(vol, 0.3) << name;
  }
  std::vector<vec3> plane;
  primitiveTriangles("plane", plane);
  ASSERT_EQ(plane.size(), 6u);
  EXPECT_GT(glm::cross(plane[1] - plane[0], plane[2] - plane[0]).y, 0);
}

}  // namespace
