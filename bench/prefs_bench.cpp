#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <new>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/pref_key.h"
#include "engine/prefs.h"
#include "state/keys.h"

// The store beside a bare unordered_map holding the same keys, so the figures read as
// ratios. Each pair does the same work: look up the same keys among the same entries and
// use their values (or assign one), with the keys and the results kept opaque to the
// compiler by DoNotOptimize so neither loop can be hoisted or folded. The store's typed
// keys carry their hash; the fair read baseline's keys carry theirs too (the same hash,
// made once), so the read ratio measures the store's lookup, not a saved hash.
//
// "allocs" counts operator new calls on the benchmark's own thread per iteration (the
// store's writer thread allocates on its own).

namespace {

thread_local long tAllocs = 0;

}  // namespace

// Out of line: inlined into this file's own code, GCC pairs malloc and free with
// new and delete and reports a mismatch.
[[gnu::noinline]] void* operator new(std::size_t n) {
  ++tAllocs;
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
[[gnu::noinline]] void* operator new[](std::size_t n) {
  ++tAllocs;
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
[[gnu::noinline]] void operator delete(void* p) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete(void* p, std::size_t) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete[](void* p) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace {

using tz::Prefs;
namespace keys = tz::keys;

// The long key of the issue: 16 characters, past the short-string buffer.
constexpr std::string_view kReadKey = "curHealthenemy10";
// A longer one still, read beside the sixteen enemy slots.
constexpr std::string_view kLongKey = "levelCompletedBestScoreOfTheYard";
constexpr int kReads = 17;

// About what a level holds: the game's keys, the sixteen enemy slots and some filler.
std::vector<std::string> storeKeys() {
  std::vector<std::string> k = {"enemycounterzs", "enemycounterz", "deadzone",     "curHealth", "levels0",
                                "Completedscore", "savename",      "gameover",     "nxtcalled", "Sound",
                                "aimonha",        "weaponPick",    "targetlocking"};
  for (int s = 0; s < 16; ++s) k.push_back(std::string(keys::kCurHealthEnemy.at(s).name));
  k.push_back(std::string(kLongKey));
  for (int i = 0; i < 30; ++i) k.push_back("key" + std::to_string(i));
  return k;
}

void fill(Prefs& p) {
  float v = 1;
  for (auto& k : storeKeys()) p.setFloat(k, v++);
}

template <class Map>
void fill(Map& m) {
  float v = 1;
  for (auto& k : storeKeys()) m[{k}] = v++;
}

// A key that keeps its hash, as the store's typed keys do.
struct HashedKey {
  std::string name;
  size_t hash = tz::prefKeyHash(name);
  bool operator==(const HashedKey& o) const { return name == o.name; }
};
struct KeptHash {
  size_t operator()(const HashedKey& k) const { return k.hash; }
};
using KeptHashMap = std::unordered_map<HashedKey, float, KeptHash>;

// The read set: the sixteen enemy slots and the long key.
std::array<tz::Key<float>, kReads> readKeys() {
  std::array<tz::Key<float>, kReads> k;
  for (int s = 0; s < 16; ++s) k[s] = keys::kCurHealthEnemy.at(s);
  k[16] = tz::Key<float>{kLongKey};
  return k;
}

void reportAllocs(benchmark::State& state, long before) {
  state.counters["allocs"] = benchmark::Counter(
      static_cast<double>(tAllocs - before) / static_cast<double>(std::max<int64_t>(state.iterations(), 1)));
}

// Each iteration reads all kReads keys.
void BM_PrefsGetTyped(benchmark::State& state) {
  Prefs p;
  fill(p);
  auto keys = readKeys();
  const long before = tAllocs;
  for (auto _ : state) {
    for (auto& key : keys) {
      benchmark::DoNotOptimize(key);
      benchmark::DoNotOptimize(p.get(key));
    }
  }
  reportAllocs(state, before);
}
BENCHMARK(BM_PrefsGetTyped);

// The fair baseline of the read above: the same keys, each carrying its hash.
void BM_PrefsBaselineKeptHashFind(benchmark::State& state) {
  KeptHashMap m;
  fill(m);
  std::array<HashedKey, kReads> keys;
  for (int i = 0; i < kReads; ++i) keys[i] = HashedKey{std::string(readKeys()[i].name)};
  const long before = tAllocs;
  for (auto _ : state) {
    for (auto& key : keys) {
      benchmark::DoNotOptimize(key);
      auto it = m.find(key);
      benchmark::DoNotOptimize(it == m.end() ? 0.0f : it->second);
    }
  }
  reportAllocs(state, before);
}
BENCHMARK(BM_PrefsBaselineKeptHashFind);

// Text keys (the runner and the dump): the hash is made on every call.
void BM_PrefsGetByText(benchmark::State& state) {
  Prefs p;
  fill(p);
  std::string_view key = kReadKey;
  const long before = tAllocs;
  for (auto _ : state) {
    benchmark::DoNotOptimize(key);
    benchmark::DoNotOptimize(p.getFloat(key));
  }
  reportAllocs(state, before);
}
BENCHMARK(BM_PrefsGetByText);

void BM_PrefsBaselineMapFind(benchmark::State& state) {
  std::unordered_map<std::string, float> m;
  fill(m);
  const std::string key(kReadKey);
  const long before = tAllocs;
  for (auto _ : state) {
    benchmark::DoNotOptimize(key);
    auto it = m.find(key);
    benchmark::DoNotOptimize(it == m.end() ? 0.0f : it->second);
  }
  reportAllocs(state, before);
}
BENCHMARK(BM_PrefsBaselineMapFind);

// A changing value, so every write is a real write (in memory: no change list kept).
void BM_PrefsSetTyped(benchmark::State& state) {
  Prefs p;
  fill(p);
  tz::Key<float> key = keys::kCurHealthEnemy.at(10);
  float v = 0;
  const long before = tAllocs;
  for (auto _ : state) {
    benchmark::DoNotOptimize(key);
    p.set(key, ++v);
  }
  benchmark::DoNotOptimize(p.get(key));
  reportAllocs(state, before);
}
BENCHMARK(BM_PrefsSetTyped);

void BM_PrefsBaselineMapAssign(benchmark::State& state) {
  std::unordered_map<std::string, float> m;
  fill(m);
  const std::string key(kReadKey);
  float v = 0;
  const long before = tAllocs;
  for (auto _ : state) {
    benchmark::DoNotOptimize(key);
    auto it = m.find(key);
    if (it != m.end()) it->second = ++v;
    benchmark::ClobberMemory();
  }
  reportAllocs(state, before);
}
BENCHMARK(BM_PrefsBaselineMapAssign);

std::filesystem::path benchDir(const char* what) {
  auto dir = std::filesystem::temp_directory_path() /
             ("tz-prefs-bench-" + std::string(what) + "-" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  return dir;
}

// For information: a whole durable save of a store of range(0) keys with one changed
// (the writer serialises the whole map, writes, two fsyncs, two renames; save() waits).
void BM_PrefsSave(benchmark::State& state) {
  auto dir = benchDir("save");
  {
    Prefs p(dir / "prefs.json", nullptr);
    for (int i = 0; i < state.range(0); ++i) {
      if (i % 3 == 0) p.setInt("key" + std::to_string(i), i * 1000);
      if (i % 3 == 1) p.setFloat("key" + std::to_string(i), static_cast<float>(i) * 0.37f);
      if (i % 3 == 2) p.setString("key" + std::to_string(i), "text value " + std::to_string(i));
    }
    if (!p.save()) state.SkipWithError("save failed");
    int32_t n = 0;
    for (auto _ : state) {
      p.setInt("key0", ++n);
      if (!p.save()) state.SkipWithError("save failed");
    }
  }
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_PrefsSave)->Arg(50)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();

// The frame side of a file-backed store in a fight: each iteration is one frame that
// writes what a level writes (player and enemy health, aim and weapon flags) and ticks
// at 60 frames a second, so every 60th frame hands the changes to the writer. The loop
// runs far faster than real time, so between timed frames it waits for the writer
// (untimed) wherever a real second would have let it finish; the times are the main
// thread's alone. range(0) filler keys besides the level's. The baseline is the same
// frames on an in-memory store (same writes and ticks, never a hand-over).
void frames(benchmark::State& state, Prefs& p) {
  double now = 0;
  float h = 100;
  int32_t flag = 0;
  int64_t frame = 0;
  std::vector<double> us, handOver;
  us.reserve(static_cast<size_t>(state.max_iterations));
  handOver.reserve(static_cast<size_t>(state.max_iterations / 60 + 1));
  long allocs = 0;
  for (auto _ : state) {
    if (++frame % 60 == 0) p.waitForWriter();
    const long a0 = tAllocs;
    auto t0 = std::chrono::steady_clock::now();
    h -= 0.25f;
    if (h < 0) h = 100;
    p.set(keys::kCurHealth, h);
    for (int s = 0; s < 4; ++s) p.set(keys::kCurHealthEnemy.at(s), h - static_cast<float>(s));
    p.set(keys::kAimOnHa, flag ^= 1);
    p.set(keys::kWeaponPick, 10);
    p.tick(now += 1.0 / 60);
    auto t1 = std::chrono::steady_clock::now();
    allocs += tAllocs - a0;
    const double t = std::chrono::duration<double>(t1 - t0).count();
    state.SetIterationTime(t);
    us.push_back(t * 1e6);
    if (frame % 60 == 0) handOver.push_back(t * 1e6);
  }
  state.counters["allocs"] = static_cast<double>(allocs) / static_cast<double>(std::max<int64_t>(frame, 1));
  if (us.empty()) return;
  std::sort(us.begin(), us.end());
  state.counters["p50_us"] = us[us.size() / 2];
  state.counters["p99_us"] = us[us.size() * 99 / 100];
  state.counters["max_us"] = us.back();
  // The frames that handed over (in the file-backed run).
  std::sort(handOver.begin(), handOver.end());
  if (!handOver.empty()) state.counters["handover_p50_us"] = handOver[handOver.size() / 2];
}

void fillFor(Prefs& p, int64_t n) {
  fill(p);
  for (int64_t i = 0; i < n; ++i) p.setInt("filler" + std::to_string(i), static_cast<int32_t>(i));
}

void BM_PrefsFrameTickFileBacked(benchmark::State& state) {
  auto dir = benchDir("tick");
  {
    Prefs p(dir / "prefs.json", nullptr);
    fillFor(p, state.range(0));
    p.save();
    frames(state, p);
    p.save();
  }
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_PrefsFrameTickFileBacked)->Arg(60)->Arg(100000)->Iterations(6000)->UseManualTime();

void BM_PrefsFrameTickBaselineInMemory(benchmark::State& state) {
  Prefs p;
  fillFor(p, state.range(0));
  frames(state, p);
}
BENCHMARK(BM_PrefsFrameTickBaselineInMemory)->Arg(60)->Arg(100000)->Iterations(6000)->UseManualTime();

}  // namespace
