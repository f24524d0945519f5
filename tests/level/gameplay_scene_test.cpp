// Ten minutes of the real level with all sixteen enemies awake and the player kept alive:
// nobody falls through the floor or leaves the arena, everyone keeps fighting. And the
// props' models cover what their colliders block.
#include <gtest/gtest.h>

#include "engine/model/pose.h"
#include "engine/physics/physics.h"
#include "engine/render.h"
#include "engine/scene_service.h"
#include "frameworks/enemy_ai/ai_shooter.h"
#include "frameworks/enemy_ai/projectiles.h"
#include "support/test_world.h"

namespace tz {
namespace {

TEST(LevelArena, TenMinutesOfFightingStayInsideTheArena) {
  test::TestWorld t(5);
  ASSERT_EQ(t.w().scenes().readBuildList(), "");
  t.prefs.setInt("enemycounterzs", 15);
  t.prefs.setInt("enemycounterz", 16);
  t.w().scenes().load("GamePlay");
  t.frames(2);
  auto enemies = t.w().findComponents<ai::AIShooter>();
  ASSERT_EQ(enemies.size(), 16u);
  for (auto* e : enemies) EXPECT_TRUE(e->onNavMesh()) << e->gameObject().name;

  int maxInFlight = 0;
  float closest = 1e9f;
  for (int frame = 0; frame < 36000; ++frame) {
    t.prefs.setFloat("curHealth", 1e9f);  // the player outlives the run
    t.frames(1);
    if (frame % 30) continue;
    maxInFlight = std::max(maxInFlight, t.w().findComponent<ai::AIProjectiles>()->inFlight());
    for (auto* e : enemies) {
      const vec3 p = e->gameObject().position();
      ASSERT_LT(std::abs(p.x), 32.0f) << e->gameObject().name << " at frame " << frame;
      ASSERT_LT(std::abs(p.z), 32.0f) << e->gameObject().name << " at frame " << frame;
      ASSERT_GT(p.y, -0.05f) << e->gameObject().name << " at frame " << frame;
      ASSERT_LT(p.y, 0.6f) << e->gameObject().name << " at frame " << frame;
      closest = std::min(closest, glm::length(p - t.w().find("Player")->position()));
    }
  }
  for (auto* e : enemies) EXPECT_GT(e->shotsFired(), 100) << e->gameObject().name;
  EXPECT_GT(maxInFlight, 0);
  EXPECT_LT(closest, 15.0f);  // they came for the player
  EXPECT_EQ(t.prefs.getInt("deadzone"), 0);
}

struct Bounds {
  vec3 lo{1e9f}, hi{-1e9f};
  void add(vec3 p) { lo = glm::min(lo, p), hi = glm::max(hi, p); }
  bool empty() const { return lo.x > hi.x; }
};

// The drawn models on an object and below it, in world space, at rest.
void addModels(const GameObject& o, Bounds& b) {
  if (auto* mr = o.getComponent<MeshRenderer>(); mr && mr->model() && mr->visible) {
    const Model& m = *mr->model();
    std::vector<glm::mat4> nodes;
    nodeMatrices(m, restPose(m), nodes);
    for (size_t n = 0; n < m.nodes.size(); ++n)
      if (m.nodes[n].mesh >= 0)
        for (const ModelPrimitive& p : m.meshes[m.nodes[n].mesh].primitives)
          for (vec3 v : p.positions) b.add(vec3(o.localToWorld() * nodes[n] * glm::vec4(v, 1)));
  }
  for (const GameObject* c : o.children()) addModels(*c, b);
}

TEST(LevelArena, EveryBoxOfTheYardIsDrawnByAModelThatFillsIt) {
  test::TestWorld t(5);
  ASSERT_EQ(t.w().scenes().readBuildList(), "");
  t.w().scenes().load("GamePlay");
  t.frames(1);
  int props = 0;
  for (const char* group : {"Arena", "Cover"})
    for (const GameObject* o : t.w().find(group)->children()) {
      auto* box = o->getComponent<BoxCollider>();
      const auto* mr = o->getComponent<MeshRenderer>();
      if (!box || (mr && !mr->model())) continue;  // the ground is a plane
      SCOPED_TRACE(o->name);
      Bounds solid, drawn;
      std::vector<vec3> tris;
      box->worldTriangles(tris);
      for (vec3 v : tris) solid.add(v);
      addModels(*o, drawn);
      ASSERT_FALSE(drawn.empty());
      // No part of the box goes undrawn (an invisible wall); caps and roofs may stand
      // proud of it, by no more than a roof's overhang.
      constexpr float kGap = 0.12f, kOverhang = 0.5f;
      for (int k = 0; k < 3; ++k) {
        EXPECT_LE(drawn.lo[k], solid.lo[k] + kGap) << "axis " << k;
        EXPECT_GE(drawn.hi[k], solid.hi[k] - kGap) << "axis " << k;
        EXPECT_GE(drawn.lo[k], solid.lo[k] - kOverhang) << "axis " << k;
        EXPECT_LE(drawn.hi[k], solid.hi[k] + kOverhang) << "axis " << k;
      }
      ++props;
    }
  EXPECT_EQ(props, 4 + 4 + 8 + 8 + 12 + 3);  // walls, towers, low and high cover, crates, containers
}

}  // namespace
}  // namespace tz
