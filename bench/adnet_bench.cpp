#include <benchmark/benchmark.h>

#include <functional>
#include <thread>
#include <vector>

#include "engine/world.h"
#include "frameworks/adnet/kelmo.h"
#include "frameworks/adnet/networks.h"

// 10,000 ad-network events raised on a network thread, then handled in one main-thread
// drain (the frame's hand-over). Only the drain is timed. The baseline calls the same
// handler 10,000 times from a bare vector of std::function.

namespace {

constexpr int kEvents = 10000;

void BM_AdNetDrain10kEvents(benchmark::State& state) {
  tz::World world(tz::Services{}, ".");
  auto& net = world.system<tz::adnet::AdNetworks>();
  net.setManual(true);
  tz::adnet::InterstitialAd ad(world, "inter");
  int handled = 0;
  ad.onAdLoaded([&](tz::adnet::InterstitialAd&, const tz::adnet::EventArgs&) { ++handled; });
  tz::adnet::NetworkEvent e;
  e.kind = tz::adnet::AdKind::Interstitial;
  e.type = tz::adnet::NetworkEvent::Type::Loaded;
  for (auto _ : state) {
    state.PauseTiming();
    std::thread network([&] {
      for (int i = 0; i < kEvents; ++i) net.raise(e);
    });
    network.join();
    state.ResumeTiming();
    world.mainQueue().drain();
  }
  benchmark::DoNotOptimize(handled);
  state.SetItemsProcessed(state.iterations() * kEvents);
}
BENCHMARK(BM_AdNetDrain10kEvents)->Unit(benchmark::kMillisecond);

void BM_AdNetBaselineFunctionVector10k(benchmark::State& state) {
  int handled = 0;
  std::function<void(int)> handler = [&](int) { ++handled; };
  std::vector<std::function<void()>> calls;
  for (auto _ : state) {
    state.PauseTiming();
    calls.clear();
    for (int i = 0; i < kEvents; ++i) calls.emplace_back([&handler, i] { handler(i); });
    state.ResumeTiming();
    for (auto& c : calls) c();
  }
  benchmark::DoNotOptimize(handled);
  state.SetItemsProcessed(state.iterations() * kEvents);
}
BENCHMARK(BM_AdNetBaselineFunctionVector10k)->Unit(benchmark::kMillisecond);

}  // namespace
