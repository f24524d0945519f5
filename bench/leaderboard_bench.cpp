// Reply parsing against a plain line count over the same 1,000-line reply.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>

#include "frontend/leaderboard_text.h"

namespace {

const std::string& reply() {
  // Built once, on the first call, and shared by both benchmarks; they fetch it before their
  // loops, so building it is not timed. Scores fall by 7 a row, from 100000 to 93007.
  static const std::string body = [] {
    std::string s;
    for (int i = 0; i < 1000; ++i)
      s += "player_name_" + std::to_string(i) + "|" + std::to_string(100000 - i * 7) + "|2024-05-01\n";
    return s;
  }();
  return body;
}

void BM_LeaderboardLineCountBaseline(benchmark::State& state) {
  const std::string& body = reply();
  for (auto _ : state) {
    size_t lines = 0;
    const char* p = body.data();
    const char* end = p + body.size();
    // The body ends in a newline, so after the last match p equals end, the length is 0 and memchr
    // returns null, which ends the loop.
    while (const char* lf = static_cast<const char*>(std::memchr(p, '\n', end - p))) {
      ++lines;
      p = lf + 1;
    }
    benchmark::DoNotOptimize(lines);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(body.size()));
}
BENCHMARK(BM_LeaderboardLineCountBaseline);

void BM_LeaderboardParseReply(benchmark::State& state) {
  const std::string& body = reply();
  for (auto _ : state) {
    auto rows = tz::parseLeaderboardReply(body, 100000);
    // Keeps the compiler from dropping the parse as unused.
    benchmark::DoNotOptimize(rows.data());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(body.size()));
}
BENCHMARK(BM_LeaderboardParseReply);

}  // namespace
