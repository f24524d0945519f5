// Engine hot paths, each beside a hand-written baseline.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <random>

#include "../tests/support/test_world.h"
#include "engine/registry.h"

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

// A second class with a frame step, so that no call site has a single likely target.
class OtherTicker : public Component {
 public:
  static void describe(auto&) {}
  int n = 0;
  void update() override { n += 2; }
};
Registrar<OtherTicker> regOther("BenchOtherTicker");

// 1,000 components with a frame step: a run of one class, then of the other, split where
// a number drawn at run time says (so the compiler cannot know the class of any of them).
void addTickers(World& w) {
  Random pick(std::random_device{}());
  const int split = pick.range(400, 600);
  for (int i = 0; i < 1000; ++i) {
    GameObject* o = w.createObject("o");
    if (i < split)
      o->addComponent<Ticker>();
    else
      o->addComponent<OtherTicker>();
  }
}

// One whole frame (clock, creation, physics, both frame-step passes, due calls, drawing
// pass, destruction) on a world with those 1,000 components.
void BM_FrameDispatch1000(benchmark::State& state) {
  test::TestWorld tw;
  addTickers(tw.w());
  tw.frames(2);
  for (auto _ : state) tw.w().frame(1.0 / 60);
}
BENCHMARK(BM_FrameDispatch1000);

// Baseline: one virtual update() call on each of the same 1,000 components, through
// base pointers gathered at run time, so the compiler can neither devirtualise the call
// nor drop it; only the dispatcher's checks and the frame's other steps are missing.
void BM_FrameDispatch1000Baseline(benchmark::State& state) {
  test::TestWorld tw;
  addTickers(tw.w());
  tw.frames(2);
  std::vector<Component*> v;
  for (auto& o : tw.w().objects())
    for (auto& c : o->components()) v.push_back(c.get());
  benchmark::DoNotOptimize(v.data());
  for (auto _ : state) {
    for (Component* c : v) c->update();
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_FrameDispatch1000Baseline);

// 1,000 sequences waiting a frame, all resumed in one frame; BM_EmptyFrameBaseline is the
// same frame without them, so the difference is the 1,000 resumes.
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

// Baseline for the resumes: the same work as plain calls. For each of 1,000 waiting
// steps, skip it when its owner is gone, test whether its frame has come, and call a
// function that cannot be inlined (through a pointer the compiler cannot see through);
// the function does one step and records the next wait, as the sequence does. Each
// waiter's state is a heap block of its own, allocated one after the other, as the
// sequences' frames are.
struct PlainWaiter {
  const bool* ownerGone;
  int64_t afterFrame = 0;
  int steps = 0;
};
__attribute__((noinline)) void plainStep(PlainWaiter& w, int64_t frame) {
  ++w.steps;
  w.afterFrame = frame;
}
void BM_Resume1000PlainCallBaseline(benchmark::State& state) {
  bool gone = false;
  std::vector<std::unique_ptr<PlainWaiter>> waiters;
  for (int i = 0; i < 1000; ++i) waiters.push_back(std::make_unique<PlainWaiter>(PlainWaiter{&gone}));
  void (*step)(PlainWaiter&, int64_t) = plainStep;
  benchmark::DoNotOptimize(step);
  int64_t frame = 0;
  for (auto _ : state) {
    ++frame;
    for (auto& w : waiters)
      if (!*w->ownerGone && frame > w->afterFrame) step(*w, frame);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_Resume1000PlainCallBaseline);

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
