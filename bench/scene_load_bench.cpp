// Loading the real GamePlay scene beside the bare JSON parse of the same file.
#include <benchmark/benchmark.h>

#include <fstream>
#include <sstream>

#ifdef TZ_HAVE_SIMDJSON
#include <simdjson.h>
#endif

#include "../tests/support/test_world.h"
#include "engine/data_file.h"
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
    auto doc = parseDataText(text, "GamePlay.json");
    auto roots = loadSceneJson(tw.w(), doc, "GamePlay.json", 0);
    benchmark::DoNotOptimize(roots.data());
    state.PauseTiming();
    tw.w().clearSceneObjects();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_LoadGamePlay)->Unit(benchmark::kMicrosecond);

// Baseline: the same text into the same JSON tree, which the load above also builds
// first, by the general JSON library (nlohmann's parse), so that the ratio tells the load
// against an ordinary read of its file; DoNotOptimize keeps the tree from being dropped.
void BM_LoadGamePlayParseBaseline(benchmark::State& state) {
  const std::string text = gamePlayText();
  for (auto _ : state) {
    auto doc = nlohmann::json::parse(text);
    benchmark::DoNotOptimize(doc);
  }
}
BENCHMARK(BM_LoadGamePlayParseBaseline)->Unit(benchmark::kMicrosecond);

// How the scene's text could become that tree, measured side by side (the game took the
// first): the data-file reader (simdjson's parse made into the tree, every object's keys
// checked for one given twice) ...
void BM_SceneParseDataReader(benchmark::State& state) {
  const std::string text = gamePlayText();
  for (auto _ : state) {
    auto doc = parseDataText(text, "GamePlay.json");
    benchmark::DoNotOptimize(doc);
  }
}
BENCHMARK(BM_SceneParseDataReader)->Unit(benchmark::kMicrosecond);

// ... a binary form of the file written at build time (CBOR, read by the same library into
// the same tree; MessagePack reads about as fast) ...
void BM_SceneParseBinaryForm(benchmark::State& state) {
  const std::vector<std::uint8_t> bytes = nlohmann::json::to_cbor(nlohmann::json::parse(gamePlayText()));
  for (auto _ : state) {
    auto doc = nlohmann::json::from_cbor(bytes);
    benchmark::DoNotOptimize(doc);
  }
}
BENCHMARK(BM_SceneParseBinaryForm)->Unit(benchmark::kMicrosecond);

void BM_SceneParseMessagePack(benchmark::State& state) {
  const std::vector<std::uint8_t> bytes = nlohmann::json::to_msgpack(nlohmann::json::parse(gamePlayText()));
  for (auto _ : state) {
    auto doc = nlohmann::json::from_msgpack(bytes);
    benchmark::DoNotOptimize(doc);
  }
}
BENCHMARK(BM_SceneParseMessagePack)->Unit(benchmark::kMicrosecond);

#ifdef TZ_HAVE_SIMDJSON
// ... and, for scale, simdjson's parse alone, into its own tape: what no tree costs.
void BM_SceneParseSimdjsonTapeOnly(benchmark::State& state) {
  const simdjson::padded_string text(gamePlayText());
  simdjson::dom::parser parser;
  for (auto _ : state) {
    simdjson::dom::element root;
    if (parser.parse(text).get(root)) state.SkipWithError("parse failed");
    benchmark::DoNotOptimize(root);
  }
}
BENCHMARK(BM_SceneParseSimdjsonTapeOnly)->Unit(benchmark::kMicrosecond);
#endif

}  // namespace
}  // namespace tz
