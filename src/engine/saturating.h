#pragma once
#include <cstdint>
#include <limits>

namespace tz {

// Adds to a stored 32-bit value without wrapping: a score at the top stays at the top.
constexpr int32_t addSaturated(int32_t a, int32_t b) {
  const int64_t sum = int64_t{a} + int64_t{b};
  if (sum > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  if (sum < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(sum);
}

}  // namespace tz
