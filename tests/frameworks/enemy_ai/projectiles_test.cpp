// The scene's projectile pool as shooters reach it.
#include "frameworks/enemy_ai/projectiles.h"

#include <gtest/gtest.h>

#include "support/test_world.h"

namespace tz {
namespace {

using ai::AIProjectiles;

TEST(AIProjectilesOf, KeepsThePoolWhileItLastsThenFindsOrMakesAnother) {
  test::TestWorld t;
  t.load(R"({"objects": [{"name": "ScenePool", "components": [{"class": "AIProjectiles", "tracers": 0}]}]})");
  t.frames(1);
  AIProjectiles& scenePool = AIProjectiles::of(t.w());
  EXPECT_EQ(scenePool.gameObject().name, "ScenePool");
  EXPECT_EQ(&AIProjectiles::of(t.w()), &scenePool);

  // Gone from the scene: a new pool is made, and it works.
  t.w().destroy(&scenePool.gameObject());
  t.frames(1);
  AIProjectiles& made = AIProjectiles::of(t.w());
  EXPECT_EQ(made.gameObject().name, "AI Projectiles");
  made.fire(nullptr, vec3(0, 100, 0), vec3(0, 0, 1), std::make_shared<ai::ProjectileProfile>());
  EXPECT_EQ(made.inFlight(), 1);
  EXPECT_EQ(&AIProjectiles::of(t.w()), &made);

  // An inactive pool is not handed out; an active one the scene has is.
  made.gameObject().setActive(false);
  t.load(R"({"objects": [{"name": "Another", "components": [{"class": "AIProjectiles", "tracers": 0}]}]})");
  t.frames(1);
  EXPECT_EQ(AIProjectiles::of(t.w()).gameObject().name, "Another");
}

}  // namespace
}  // namespace tz
