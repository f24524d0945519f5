#include "engine/portable_math.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <string>

#include "engine/math.h"
#include "tools/determinism/fingerprint.h"

namespace tz {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

int64_t ulpsApart(float a, float b) {
  auto order = [](float f) {
    int32_t i;
    std::memcpy(&i, &f, sizeof i);
    return i < 0 ? int64_t{INT32_MIN} - i : int64_t{i};
  };
  return std::llabs(order(a) - order(b));
}

// Results pinned to the bit: these are what every build must give.
TEST(PortableMath, PinnedResults) {
  struct Case {
    const char* what;
    float got, want;
  };
  const Case cases[] = {
      {"sin 0.5", pmath::sin(0.5f), 0x1.eaee88p-2f},
      {"cos 1", pmath::cos(1.0f), 0x1.14a28p-1f},
      {"tan 1", pmath::tan(1.0f), 0x1.8eb246p+0f},
      {"sin pi", pmath::sin(3.14159265f), -0x1.777a5cp-24f},
      {"sin 12345.678", pmath::sin(12345.678f), -0x1.68961p-1f},
      {"cos -2.5", pmath::cos(-2.5f), -0x1.9a2f7ep-1f},
      {"exp -2.5", pmath::exp(-2.5f), 0x1.50385cp-4f},
      {"atan2 1 2", pmath::atan2(1.0f, 2.0f), 0x1.dac67p-2f},
      {"atan2 -3 -0.5", pmath::atan2(-3.0f, -0.5f), -0x1.bc66e4p+0f},
      {"asin 0.3", pmath::asin(0.3f), 0x1.38015ap-2f},
      {"acos -0.7", pmath::acos(-0.7f), 0x1.2c5014p+1f},
      {"log 10", pmath::log(10.0f), 0x1.26bb1cp+1f},
      {"pow 1.5 -2.25", pmath::pow(1.5f, -2.25f), 0x1.9b3d44p-2f},
      {"hypot 3 4", pmath::hypot(3.0f, 4.0f), 5.0f},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.want) << c.what << ": got " << std::hexfloat << c.got;
  EXPECT_EQ(pmath::pow(1.0 + 0.5 / 60, -60.0), 0x1.373010f67af0dp-1);
}

// Every value the builds compare, pinned: tools/determinism/compare.sh checks that the
// other compilers and the browser print these same hashes.
TEST(PortableMath, FingerprintIsPinned) {
  const std::pair<std::string, uint64_t> want[] = {
      {"random", 0x21df1c535bc4e72d},  {"sin", 0x04375f6eb6976c1b},       {"cos", 0xfe1166db18809a3b},
      {"tan", 0xe1811cf00a52835f},     {"atan2", 0xd61885e861341e2e},     {"asin acos", 0xfbe95a41b20722f9},
      {"exp log", 0x2a10435a3be2ca5e}, {"pow hypot", 0x1895a61b2cc87960}, {"rotations", 0x8e0a87a73e2a02db},
  };
  const auto got = fingerprint::compute();
  ASSERT_EQ(got.size(), std::size(want));
  for (size_t i = 0; i < got.size(); ++i) {
    EXPECT_EQ(got[i].first, want[i].first);
    EXPECT_EQ(got[i].second, want[i].second) << got[i].first << ": got " << std::hex << got[i].second;
  }
}

// Within one unit in the last place of the true value (the C library's double result,
// rounded) over wide sweeps: a wrong quadrant, series or reduction shows here.
TEST(PortableMath, FloatResultsAreWithinOneUlp) {
  struct Fn {
    const char* name;
    std::function<float(float)> mine;
    std::function<double(double)> truth;
    float lo, hi;
  };
  const Fn fns[] = {
      {"sin", [](float x) { return pmath::sin(x); }, [](double x) { return std::sin(x); }, -3000, 3000},
      {"cos", [](float x) { return pmath::cos(x); }, [](double x) { return std::cos(x); }, -3000, 3000},
      {"tan", [](float x) { return pmath::tan(x); }, [](double x) { return std::tan(x); }, -20, 20},
      {"atan", [](float x) { return pmath::atan(x); }, [](double x) { return std::atan(x); }, -300, 300},
      {"asin", [](float x) { return pmath::asin(x); }, [](double x) { return std::asin(x); }, -1, 1},
      {"acos", [](float x) { return pmath::acos(x); }, [](double x) { return std::acos(x); }, -1, 1},
      {"exp", [](float x) { return pmath::exp(x); }, [](double x) { return std::exp(x); }, -100, 88},
      {"log", [](float x) { return pmath::log(x); }, [](double x) { return std::log(x); }, 1e-30f, 1e30f},
  };
  for (const Fn& f : fns)
    for (float x : fingerprint::sweep(f.lo, f.hi, 100001)) {
      const float want = static_cast<float>(f.truth(x));
      ASSERT_LE(ulpsApart(f.mine(x), want), 1) << f.name << "(" << std::hexfloat << x << ")";
    }
  for (float y : fingerprint::sweep(-9, 9, 301))
    for (float x : fingerprint::sweep(-9, 9, 301)) {
      ASSERT_LE(ulpsApart(pmath::atan2(y, x), float(std::atan2(double(y), double(x)))), 1) << y << ", " << x;
      if (x > 0) {
        ASSERT_LE(ulpsApart(pmath::pow(x, y), float(std::pow(double(x), double(y)))), 1) << x << "^" << y;
      }
    }
}

// The C library's answers at the edges: signed zeros, infinities and NaN.
TEST(PortableMath, EdgesAnswerAsTheCLibraryDoes) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    const char* what;
    double got, want;
  };
  const Case cases[] = {
      {"atan2(+0, -0)", pmath::atan2(0.0, -0.0), std::atan2(0.0, -0.0)},
      {"atan2(-0, -1)", pmath::atan2(-0.0, -1.0), std::atan2(-0.0, -1.0)},
      {"atan2(-0, +0)", pmath::atan2(-0.0, 0.0), std::atan2(-0.0, 0.0)},
      {"atan2(1, 0)", pmath::atan2(1.0, 0.0), std::atan2(1.0, 0.0)},
      {"atan2(-inf, -inf)", pmath::atan2(-kInf, -kInf), std::atan2(-kInf, -kInf)},
      {"atan2(inf, 3)", pmath::atan2(kInf, 3.0), std::atan2(kInf, 3.0)},
      {"atan2(-2, inf)", pmath::atan2(-2.0, kInf), std::atan2(-2.0, kInf)},
      {"atan2(2, -inf)", pmath::atan2(2.0, -kInf), std::atan2(2.0, -kInf)},
      {"sin(-0)", pmath::sin(-0.0), -0.0},
      {"atan(-inf)", pmath::atan(-kInf), std::atan(-kInf)},
      {"exp(710)", pmath::exp(710.0), kInf},
      {"exp(-746)", pmath::exp(-746.0), 0},
      {"exp(-inf)", pmath::exp(-kInf), 0},
      {"log(0)", pmath::log(0.0), -kInf},
      {"log(inf)", pmath::log(kInf), kInf},
      {"pow(x, 0)", pmath::pow(nan, 0.0), 1},
      {"pow(-0, -1)", pmath::pow(-0.0, -1.0), -kInf},
      {"pow(0, 2)", pmath::pow(0.0, 2.0), 0},
      {"pow(0.5, inf)", pmath::pow(0.5, kInf), 0},
      {"pow(2, inf)", pmath::pow(2.0, kInf), kInf},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.got, c.want) << c.what;
    EXPECT_EQ(std::signbit(c.got), std::signbit(c.want)) << c.what;
  }
  for (double v :
       {pmath::sin(kInf), pmath::cos(nan), pmath::tan(-kInf), pmath::asin(1.0001), pmath::acos(-2.0),
        pmath::log(-1.0), pmath::pow(-2.0, 0.5), pmath::atan2(nan, 1.0), pmath::exp(nan)})
    EXPECT_TRUE(std::isnan(v));
}

// sincos shares one reduction: its bits are sin's and cos's, in every quadrant, at
// signed zero, far out and at NaN.
TEST(PortableMath, SincosIsSinAndCos) {
  auto same = [](double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0 || (a != a && b != b); };
  for (double x : {0.0, -0.0, 0.3, 0.7853981633974483, 1.5707963267948966, 2.0, 3.14159265, 4.5, -1.0, -2.5,
                   -4.0, 6.2831853, 12345.678, -1e7, 1e300, kInf, std::nan("")}) {
    double s = 1, c = 1;
    pmath::sincos(x, s, c);
    EXPECT_TRUE(same(s, pmath::sin(x))) << x;
    EXPECT_TRUE(same(c, pmath::cos(x))) << x;
  }
}

// The engine's rotations on the game's own sine and cosine still do what glm's do.
TEST(PortableMath, RotationsAgreeWithGlm) {
  const quat a = glm::normalize(quat(0.9f, 0.1f, -0.3f, 0.2f)),
             b = glm::normalize(quat(-0.2f, 0.7f, 0.1f, 0.5f));
  for (float t : {0.0f, 0.25f, 0.5f, 1.0f}) {
    for (const quat& to : {b, a, -a}) {
      const quat mine = slerp(a, to, t), theirs = glm::slerp(a, to, t);
      EXPECT_LT(
          glm::length(glm::vec4(mine.x - theirs.x, mine.y - theirs.y, mine.z - theirs.z, mine.w - theirs.w)),
          1e-6f)
          << t;
    }
  }
  for (float deg : {0.0f, 1e-3f, 30.0f, 179.0f, 270.0f}) {
    const vec3 axis = glm::normalize(vec3(1, -2, 0.5f));
    const quat mine = angleAxis(glm::radians(deg), axis), theirs = glm::angleAxis(glm::radians(deg), axis);
    EXPECT_NEAR(glm::dot(mine, theirs), 1.0f, 1e-6f) << deg;
    EXPECT_NEAR(quatAngle(mine), glm::angle(theirs), 1e-5f) << deg;
  }
}

}  // namespace
}  // namespace tz
