// A level far past the crowd's old fixed size: every enemy of the 256 gets to move.
#include <gtest/gtest.h>

#include <vector>

#include "engine/scene_service.h"
#include "frameworks/enemy_ai/ai_shooter.h"
#include "support/test_world.h"

namespace tz {
namespace {

TEST(CrowdScene, All256EnemiesLeaveTheirStartWithinTenSeconds) {
  test::TestWorld t{5};
  t.w().scenes().readBuildList();
  t.w().scenes().load("CrowdBench256");
  t.frames(2);
  std::vector<ai::AIShooter*> enemies = t.w().findComponents<ai::AIShooter>();
  ASSERT_EQ(enemies.size(), 256u);
  std::vector<vec3> start;
  for (auto* a : enemies) start.push_back(a->gameObject().position());
  std::vector<float> farthest(enemies.size(), 0);
  for (int f = 0; f < 600; ++f) {
    t.prefs.setFloat("curHealth", 1e6f);  // the player outlives the crowd's fire
    t.frames(1);
    for (size_t i = 0; i < enemies.size(); ++i)
      farthest[i] = std::max(farthest[i], glm::length(enemies[i]->gameObject().position() - start[i]));
  }
  int still = 0;
  for (size_t i = 0; i < enemies.size(); ++i)
    if (farthest[i] < 0.5f) {
      ++still;
      ADD_FAILURE() << enemies[i]->gameObject().name << " stayed at its start";
      if (still > 5) break;
    }
  EXPECT_EQ(still, 0);
}

}  // namespace
}  // namespace tz
