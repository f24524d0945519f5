// A level of the real scene as the game creates it, for the arena tests.
#pragma once

#include <gtest/gtest.h>

#include "engine/scene_service.h"
#include "state/selected_level.h"
#include "support/test_world.h"

namespace tz::test {

// Level `level` (so its arena and light) with every enemy of the hardest level awake.
inline void playWithEveryEnemy(TestWorld& t, int level) {
  ASSERT_EQ(t.w().scenes().readBuildList(), "");
  SelectedLevel::value() = level;
  t.prefs.setInt("enemycounterzs", 15);
  t.prefs.setInt("enemycounterz", 16);
  t.w().scenes().load("GamePlay");
  t.frames(2);
}

}  // namespace tz::test
