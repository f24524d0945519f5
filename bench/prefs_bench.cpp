#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <unordered_map>

#include "engine/prefs.h"

// Read and write through the store beside a bare unordered_map with the same keys,
// so the figures read as ratios.

namespace {

constexpr const char* kKey = "enemycounterz";

void fill(tz::Prefs& p) {
  for (int i = 0; i < 50; ++i) p.setInt("key" + std::to_string(i), i);
  p.setInt(kKey, 3);
}

void fill(std::unordered_map<std::string, int>& m) {
  for (int i = 0; i < 50; ++i) m["key" + std::to_string(i)] = i;
  m[kKey] = 3;
}

void BM_PrefsGetInt(benchmark::State& state) {
  tz::Prefs p;
  fill(p);
  const char* key = kKey;
  for (auto _ : state) {
    benchmark::DoNotOptimize(key);
    benchmark::DoNotOptimize(p.getInt(key));
  }
}
BENCHMARK(BM_PrefsGetInt);

void BM_PrefsBaselineMapFind(benchmark::State& state) {
  std::unordered_map<std::string, int> m;
  fill(m);
  const std::string key = kKey;
  for (auto _ : state) {
    benchmark::DoNotOptimize(key);
    auto it = m.find(key);
    benchmark::DoNotOptimize(it == m.end() ? 0 : it->second);
  }
}
BENCHMARK(BM_PrefsBaselineMapFind);

// A changing value, so every write is a real write that marks the store dirty.
void BM_PrefsSetInt(benchmark::State& state) {
  tz::Prefs p;
  fill(p);
  const char* key = kKey;
  int32_t v = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(key);
    p.setInt(key, ++v);
  }
  benchmark::DoNotOptimize(p.getInt(kKey));
}
BENCHMARK(BM_PrefsSetInt);

void BM_PrefsBaselineMapAssign(benchmark::State& state) {
  std::unordered_map<std::string, int> m;
  fill(m);
  const std::string key = kKey;
  int v = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(key);
    auto it = m.find(key);
    if (it != m.end()) it->second = ++v;
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_PrefsBaselineMapAssign);

// For information: a whole durable save (serialize, write, two fsyncs, rename).
void BM_PrefsSave50Keys(benchmark::State& state) {
  auto dir = std::filesystem::temp_directory_path() / ("tz-prefs-bench-" + std::to_string(::getpid()));
  {
    tz::Prefs p(dir / "prefs.json", nullptr);
    for (int i = 0; i < 50; ++i) {
      if (i % 3 == 0) p.setInt("key" + std::to_string(i), i * 1000);
      if (i % 3 == 1) p.setFloat("key" + std::to_string(i), i * 0.37f);
      if (i % 3 == 2) p.setString("key" + std::to_string(i), "text value " + std::to_string(i));
    }
    for (auto _ : state) {
      if (!p.save()) state.SkipWithError("save failed");
    }
  }
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_PrefsSave50Keys)->Unit(benchmark::kMicrosecond);

}  // namespace
