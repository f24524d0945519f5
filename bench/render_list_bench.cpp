// The per-frame snapshots the renderer draws from, each beside a baseline that makes
// the same list by copying ready items, so the figure reads as the cost of walking the
// scene on top of the copy that any snapshot needs.
#include <benchmark/benchmark.h>

#include "../tests/support/test_world.h"
#include "engine/render_list_builder.h"
#include "engine/scene_service.h"
#include "engine/ui_list_builder.h"

namespace tz {
namespace {

void loadScene(test::TestWorld& tw, const char* name) {
  tw.w().scenes().readBuildList();
  tw.w().scenes().load(name);
  tw.frames(3);
}

// One 3D list a frame for the scene's objects, into storage kept between frames.
void buildEachFrame(benchmark::State& state, const char* scene) {
  test::TestWorld tw;
  loadScene(tw, scene);
  RenderListBuilder builder;
  RenderList list;
  for (auto _ : state) {
    builder.build(tw.w(), list);
    benchmark::DoNotOptimize(list.items.data());
    benchmark::ClobberMemory();
  }
  state.counters["items"] = double(list.items.size());
}

// The 200-object render scene.
void BM_RenderListBuild(benchmark::State& state) { buildEachFrame(state, "RenderBench"); }
BENCHMARK(BM_RenderListBuild);

// Baseline: the same items copied from a finished list into the frame's list.
void BM_RenderListBuildBaseline(benchmark::State& state) {
  test::TestWorld tw;
  loadScene(tw, "RenderBench");
  RenderListBuilder builder;
  RenderList ready, list;
  builder.build(tw.w(), ready);
  for (auto _ : state) {
    benchmark::DoNotOptimize(ready.items.data());
    list.items = ready.items;
    benchmark::DoNotOptimize(list.items.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_RenderListBuildBaseline);

// The level as it starts: props, characters with their rigs, the HUD.
void BM_RenderListBuildLevel(benchmark::State& state) { buildEachFrame(state, "GamePlay"); }
BENCHMARK(BM_RenderListBuildLevel);

// The retained UI of a scene at 1280x720: the main menu, and the level with its HUD.
void uiListBuild(benchmark::State& state, const char* scene) {
  test::TestWorld tw;
  loadScene(tw, scene);
  UiListBuilder builder;
  UiList list;
  for (auto _ : state) {
    builder.build(tw.w(), 1280, 720, list);
    benchmark::DoNotOptimize(list.items.data());
    benchmark::ClobberMemory();
  }
  state.counters["items"] = double(list.items.size());
}
void BM_UiListBuildLevel(benchmark::State& state) { uiListBuild(state, "GamePlay"); }
BENCHMARK(BM_UiListBuildLevel);
void BM_UiListBuild(benchmark::State& state) { uiListBuild(state, "MainMenuFinal"); }
BENCHMARK(BM_UiListBuild);

void BM_UiListBuildBaseline(benchmark::State& state) {
  test::TestWorld tw;
  loadScene(tw, "MainMenuFinal");
  UiListBuilder builder;
  UiList ready, list;
  builder.build(tw.w(), 1280, 720, ready);
  for (auto _ : state) {
    benchmark::DoNotOptimize(ready.items.data());
    list.items = ready.items;
    benchmark::DoNotOptimize(list.items.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_UiListBuildBaseline);

}  // namespace
}  // namespace tz
