#pragma once
#include <cstdint>

namespace tz {

// The game's random source; seeded, so headless runs repeat exactly. PCG32 with the
// mappings written out here: the standard library's engines are the same everywhere but
// its distributions are not, and a seed must play the same game on every platform.
class Random {
 public:
  explicit Random(uint64_t seed = 1, uint64_t stream = kStream) { reseed(seed, stream); }
  void seed(uint64_t s) { reseed(s, kStream); }
  // The generator's published seeding: a state and one of 2^63 streams.
  void reseed(uint64_t s, uint64_t stream) {
    state_ = 0;
    inc_ = (stream << 1u) | 1u;
    next();
    state_ += s;
    next();
  }

  uint32_t next() {
    const uint64_t old = state_;
    state_ = old * kMultiplier + inc_;
    const auto xorshifted = static_cast<uint32_t>(((old >> 18u) ^ old) >> 27u);
    const auto rot = static_cast<uint32_t>(old >> 59u);
    return (xorshifted >> rot) | (xorshifted << ((32u - rot) & 31u));
  }

  // Uniform integer in [lo, hi); yields lo when the range is empty.
  int range(int lo, int hi) {
    if (hi <= lo) return lo;
    // Multiply and reject the short end (Lemire): unbiased, one draw almost always.
    const auto span = static_cast<uint32_t>(int64_t{hi} - lo);
    uint64_t m = uint64_t{next()} * span;
    if (static_cast<uint32_t>(m) < span) {
      const uint32_t floor = (0u - span) % span;
      while (static_cast<uint32_t>(m) < floor) m = uint64_t{next()} * span;
    }
    return static_cast<int>(int64_t{lo} + static_cast<int64_t>(m >> 32));
  }

  // Uniform in [0, 1): 24 random bits, every value exact in a float.
  float unit() { return static_cast<float>(next() >> 8) * 0x1p-24f; }

  // Uniform float in [lo, hi].
  float rangef(float lo, float hi) {
    if (hi <= lo) return lo;
    const float v = lo + (hi - lo) * unit();
    return v > hi ? hi : v;
  }

 private:
  static constexpr uint64_t kMultiplier = 6364136223846793005ull;
  static constexpr uint64_t kStream = 54;

  uint64_t state_ = 0, inc_ = 1;
};

}  // namespace tz
