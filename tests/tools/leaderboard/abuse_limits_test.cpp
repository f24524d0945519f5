#include "abuse_limits.h"

#include <gtest/gtest.h>

#include <string>

namespace tzlb {
namespace {

TEST(LeaderboardRateLimiter, BurstThenRefillPerClient) {
  RateLimiter limiter(2, 3);  // 2 a second, 3 at once
  auto t0 = std::chrono::steady_clock::now();
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(limiter.allow("a", t0));
  EXPECT_FALSE(limiter.allow("a", t0));
  EXPECT_TRUE(limiter.allow("b", t0));  // another client has its own budget
  EXPECT_FALSE(limiter.allow("a", t0 + std::chrono::milliseconds(400)));
  EXPECT_TRUE(limiter.allow("a", t0 + std::chrono::milliseconds(500)));
  // A crowd of clients at once (many addresses) is served, and a client idle through it
  // comes back with a full budget.
  for (int i = 0; i < 200000; ++i)
    ASSERT_TRUE(limiter.allow("c" + std::to_string(i), t0 + std::chrono::seconds(10)));
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(limiter.allow("a", t0 + std::chrono::seconds(20)));
  EXPECT_FALSE(limiter.allow("a", t0 + std::chrono::seconds(20)));
}

}  // namespace
}  // namespace tzlb
