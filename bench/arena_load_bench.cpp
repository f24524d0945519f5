// The level's load frame in each arena (levels 1 to 6 play the six in turn), every enemy
// of the hardest level awake: the arena's objects, its baked navigation mesh and the
// enemies' first paths all land in this one frame, and it must stay within 12 ms.
#include <benchmark/benchmark.h>

#include "../tests/support/test_world.h"
#include "engine/scene_service.h"
#include "state/selected_level.h"

using namespace tz;

namespace {

void BM_Level_LoadArena(benchmark::State& state) {
  test::TestWorld t{3};
  t.w().scenes().readBuildList();
  SelectedLevel::value() = int(state.range(0));
  t.prefs.setInt("enemycounterzs", 15);
  t.prefs.setInt("enemycounterz", 16);
  for (auto _ : state) {
    t.w().scenes().load("GamePlay");
    t.w().frame(1.0 / 60.0);
  }
}
BENCHMARK(BM_Level_LoadArena)->DenseRange(1, 6)->Unit(benchmark::kMillisecond);

}  // namespace
