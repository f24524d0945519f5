// Loading the real GamePlay scene beside the bare JSON parse of the same file.
#include <benchmark/benchmark.h>

#include <fstream>
#include <sstream>

#include "../tests/support/test_world.h"
#include "engine/scene_loader.h"

namespace tz {
namespace {

std::string gamePlayText() {
  std::ifstream in(std::string(TZ_BUILD_ASSETS) + "/scenes/GamePlay.json");
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Parse, check (templates, classes, fields, references, assets) and create every
// object and component; the navmesh is built later, on the first frame, and is
// not part of this. Clearing the world again is not timed.
void BM_LoadGamePlay(benchmark::State& state) {
  test::TestWorld tw;
  const std::string text = gamePlayText();
  for (auto _ : state) {
    auto doc = nlohmann::json::parse(text);
    auto roots = loadSceneJson(tw.w(), doc, "GamePlay.json", 0);
    benchmark::DoNotOptimize(roots.data());
    state.PauseTiming();
    tw.w().clearSceneObjects();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_LoadGamePlay)->Unit(benchmark::kMicrosecond);

// Baseline: the same text through the same parser into a JSON tree, which the
// load above also builds first; DoNotOptimize keeps the tree from being dropped.
void BM_LoadGamePlayParseBaseline(benchmark::State& state) {
  const std::string text = gamePlayText();
  for (auto _ : state) {
    auto doc = nlohmann::json::parse(text);
    benchmark::DoNotOptimize(doc);
  }
}
BENCHMARK(BM_LoadGamePlayParseBaseline)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace tz
