/*
 * Runs a table of sums through tz::addSaturated, most of them close to where int32_t would
 * overflow.
 */
#include "engine/saturating.h"

#include <gtest/gtest.h>

#include <limits>

TEST(Saturating, AddStopsAtTheLimitsAndIsExactBetween) {
  constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
  constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
  struct Case {
    int32_t a, b, sum;
  } cases[] = {
      {40, 5, 45},        {kMax, 5, kMax},  {kMax - 5, 5, kMax}, {kMax - 4, 5, kMax}, {kMax - 6, 5, kMax - 1},
      {kMax, kMax, kMax}, {kMin, -1, kMin}, {kMin, kMax, -1},    {-3, 5, 2},
  };
  // kMax - 6 + 5 still fits as kMax - 1, while kMax - 4 + 5 is one too many and stays at kMax.
  for (const Case& c : cases) EXPECT_EQ(tz::addSaturated(c.a, c.b), c.sum) << c.a << " + " << c.b;
}
