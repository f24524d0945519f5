#pragma once
#include <cstdint>
#include <random>

namespace tz {

// The game's random source; seeded, so headless runs repeat exactly.
class Random {
 public:
  explicit Random(uint64_t seed = 1) : engine_(seed) {}
  void seed(uint64_t s) { engine_.seed(s); }
  // Uniform integer in [lo, hi); yields lo when the range is empty.
  int range(int lo, int hi) {
    if (hi <= lo) return lo;
    return std::uniform_int_distribution<int>(lo, hi - 1)(engine_);
  }
  // Uniform float in [lo, hi].
  float rangef(float lo, float hi) {
    if (hi <= lo) return lo;
    return std::uniform_real_distribution<float>(lo, hi)(engine_);
  }

 private:
  std::mt19937_64 engine_;
};

}  // namespace tz
