#include "platform/random.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <vector>

namespace tz {
namespace {

// The generator's published reference output (seed 42, stream 54): the algorithm is the
// well-known one, not a look-alike.
TEST(Random, MatchesTheGeneratorsReferenceOutput) {
  Random r(42, 54);
  for (uint32_t want : {0xa15c02b7u, 0x7b47f409u, 0xba1d3330u, 0x83d2f293u, 0xbfa4784bu, 0xcbed606eu})
    EXPECT_EQ(r.next(), want);
}

// The game's own draws for the default seed, pinned: a change here changes every
// recorded replay and every seeded test.
TEST(Random, FirstDrawsOfSeedOneArePinned) {
  Random r(1);
  std::vector<int> ints;
  for (int i = 0; i < 8; ++i) ints.push_back(r.range(0, 10));
  EXPECT_EQ(ints, (std::vector<int>{6, 0, 8, 5, 5, 1, 6, 7}));
  Random f(1);
  for (float want : {0x1.36d7bap-1f, 0x1.863f8p-5f, 0x1.9d2ffp-1f, 0x1.045806p-1f})
    EXPECT_EQ(f.rangef(0, 1), want);
  Random again(7);
  r.seed(7);
  for (int i = 0; i < 100; ++i) EXPECT_EQ(r.next(), again.next());
}

TEST(Random, RangesStayInsideAndReachBothEnds) {
  struct Case {
    int lo, hi;
  };
  for (Case c : {Case{0, 1}, Case{0, 10}, Case{-5, 3}, Case{INT_MIN, INT_MAX}, Case{INT_MAX - 2, INT_MAX}}) {
    Random r(3);
    bool low = false, high = false;
    for (int i = 0; i < 20000; ++i) {
      const int v = r.range(c.lo, c.hi);
      ASSERT_GE(v, c.lo) << c.lo << ".." << c.hi;
      ASSERT_LT(v, c.hi) << c.lo << ".." << c.hi;
      low |= v == c.lo, high |= v == c.hi - 1;
    }
    if (int64_t{c.hi} - c.lo <= 10) {
      EXPECT_TRUE(low && high) << c.lo << ".." << c.hi;
    }
  }
  Random r(3);
  EXPECT_EQ(r.range(4, 4), 4);
  EXPECT_EQ(r.range(9, 2), 9);
  EXPECT_EQ(r.rangef(2.5f, 2.5f), 2.5f);
  EXPECT_EQ(r.rangef(3, 1), 3.0f);
  for (int i = 0; i < 20000; ++i) {
    const float v = r.rangef(-1.5f, 0.25f);
    ASSERT_GE(v, -1.5f);
    ASSERT_LE(v, 0.25f);
  }
}

// No bucket favoured: a modulo mapping over a span that does not divide 2^32 shows here.
TEST(Random, IntegerRangesAreUnbiased) {
  Random r(11);
  const int span = 0x60000000;  // 2^32 / span leaves a remainder of a quarter
  int lowerHalf = 0;
  const int n = 200000;
  for (int i = 0; i < n; ++i) lowerHalf += r.range(0, span) < span / 2;
  EXPECT_NEAR(double(lowerHalf) / n, 0.5, 0.01);

  std::vector<int> counts(7);
  for (int i = 0; i < 70000; ++i) ++counts[r.range(0, 7)];
  for (int c : counts) EXPECT_NEAR(c, 10000, 500);
}

}  // namespace
}  // namespace tz
