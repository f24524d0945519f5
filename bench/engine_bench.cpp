// Engine hot paths, each beside a hand-written baseline.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>

#include "engine/registry.h"
#include "../tests/support/test_world.h"

namespace tz {
namespace {

class Ticker : public Component {
 public:
  static void describe(auto& b) { b.field("n", &Ticker::n); }
  int n = 0;
  void update() override { ++n; }
  Sequence waitForever() {
    for (;;) co_await nextFrame();
  }
};
Registrar<Ticker> reg("BenchTicker");

// One frame with 1,000 components that have a frame step.
void BM_FrameDispatch1000(benchmark::State& state) {
  test::TestWorld tw;
  for (int i = 0; i < 1000; ++i) tw.w().createObject("o")->addComponent<Ticker>();
  tw.frames(2);
  for (auto _ : state) tw.w().frame(1.0 / 60);
}
BENCHMARK(BM_FrameDispatch1000);

// Baseline: the same 1,000 virtual calls in a bare loop.
struct BareBase {
  virtual ~BareBase() = default;
  virtual void update() = 0;
};
struct Bare : BareBase {
  int n = 0;
  void update() override { ++n; }
};
void BM_FrameDispatch1000Baseline(benchmark::State& state) {
  std::vector<std::unique_ptr<BareBase>> v;
  for (int i = 0; i < 1000; ++i) v.push_back(std::make_unique<Bare>());
  for (auto _ : state) {
    for (auto& b : v) b->update();
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_FrameDispatch1000Baseline);

// 1,000 sequences waiting a frame, all resumed in one frame (the frame itself on an
// otherwise empty world is measured beside it).
void BM_Resume1000Sequences(benchmark::State& state) {
  test::TestWorld tw;
  auto* t = tw.w().createObject("o")->addComponent<Ticker>();
  tw.frames(1);
  for (int i = 0; i < 1000; ++i) t->startSequence(t->waitForever());
  for (auto _ : state) tw.w().frame(1.0 / 60);
}
BENCHMARK(BM_Resume1000Sequences);

void BM_EmptyFrameBaseline(benchmark::State& state) {
  test::TestWorld tw;
  tw.w().createObject("o")->addComponent<Ticker>();
  tw.frames(1);
  for (auto _ : state) tw.w().frame(1.0 / 60);
}
BENCHMARK(BM_EmptyFrameBaseline);

// Scene loading is measured on the real GamePlay file: bench/scene_load_bench.cpp.

// The whole binary: 300 headless frames from a fresh data folder.
void BM_Headless300Frames(benchmark::State& state) {
  for (auto _ : state) {
    std::string dir = "/tmp/tz-bench-" + std::to_string(::getpid());
    std::string cmd = std::string(TZ_BINARY_PATH) + " --headless --frames 300 --data-dir " + dir +
                      " >/dev/null && rm -rf " + dir;
    auto t0 = std::chrono::steady_clock::now();
    if (std::system(cmd.c_str()) != 0) state.SkipWithError("binary failed");
    auto t1 = std::chrono::steady_clock::now();
    state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
  }
}
BENCHMARK(BM_Headless300Frames)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
}  // namespace tz
