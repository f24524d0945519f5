#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "engine/portable_math.h"

// The game's own sine and atan2 beside the C library's, over the same 1024 inputs of the
// sizes the animation and the aim feed them; each baseline does the same calls and the
// same summing, so the ratio is the price of the same bits everywhere.

namespace {

std::vector<float> inputs(float lo, float hi) {
  std::vector<float> v(1024);
  for (size_t i = 0; i < v.size(); ++i) v[i] = lo + (hi - lo) * float(i) / float(v.size());
  return v;
}

void BM_PortableSin(benchmark::State& state) {
  const auto xs = inputs(-200, 200);
  for (auto _ : state) {
    float sum = 0;
    for (float x : xs) sum += tz::pmath::sin(x);
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * int64_t(xs.size()));
}
BENCHMARK(BM_PortableSin);

void BM_PortableSinLibmBaseline(benchmark::State& state) {
  const auto xs = inputs(-200, 200);
  for (auto _ : state) {
    float sum = 0;
    for (float x : xs) sum += std::sin(x);
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * int64_t(xs.size()));
}
BENCHMARK(BM_PortableSinLibmBaseline);

void BM_PortableAtan2(benchmark::State& state) {
  const auto ys = inputs(-9, 9), xs = inputs(-4, 7);
  for (auto _ : state) {
    float sum = 0;
    for (size_t i = 0; i < xs.size(); ++i) sum += tz::pmath::atan2(ys[i], xs[xs.size() - 1 - i]);
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * int64_t(xs.size()));
}
BENCHMARK(BM_PortableAtan2);

void BM_PortableAtan2LibmBaseline(benchmark::State& state) {
  const auto ys = inputs(-9, 9), xs = inputs(-4, 7);
  for (auto _ : state) {
    float sum = 0;
    for (size_t i = 0; i < xs.size(); ++i) sum += std::atan2(ys[i], xs[xs.size() - 1 - i]);
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * int64_t(xs.size()));
}
BENCHMARK(BM_PortableAtan2LibmBaseline);

}  // namespace
