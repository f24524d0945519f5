#include "engine/portable_math.h"

#include <cmath>
#include <cstdint>
#include <limits>

namespace tz::pmath {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kPi = 0x1.921fb54442d18p+1;
constexpr double kPiOver2 = 0x1.921fb54442d18p+0;
constexpr double kPiOver4 = 0x1.921fb54442d18p-1;
constexpr double k2OverPi = 0x1.45f306dc9c883p-1;
// pi/2 in three parts, the first two of 33 bits, so k * part is exact for |k| < 2^20.
constexpr double kPiOver2A = 0x1.921fb54400000p+0;
constexpr double kPiOver2B = 0x1.0b4611a600000p-34;
constexpr double kPiOver2C = 0x1.3198a2e037073p-69;
constexpr double kLn2Hi = 0x1.62e42ff000000p-1;  // 32 bits: k * kLn2Hi is exact
constexpr double kLn2Lo = -0x1.718432a1b0e26p-35;
constexpr double kInvLn2 = 0x1.71547652b82fep+0;

// x = r + q * pi/2 with |r| <= pi/4 (a little more far out); q mod 4 is the quadrant.
double reduce(double x, int& quadrant) {
  const double k = std::floor(x * k2OverPi + 0.5);
  if (std::fabs(k) < 0x1p52) {
    quadrant = static_cast<int>(static_cast<int64_t>(k) & 3);
  } else {
    double m = std::fmod(k, 4.0);
    quadrant = static_cast<int>(m < 0 ? m + 4 : m);
  }
  return ((x - k * kPiOver2A) - k * kPiOver2B) - k * kPiOver2C;
}

// Taylor series in Horner form. The coefficients 1/n, 1/(n(n+1)) are folded at compile
// time, which rounds them correctly on every compiler. For |r| <= pi/4 the first term
// left out is below 1e-17.
template <int N>
struct Steps {
  double c[N];
};

constexpr auto kSinSteps = [] {
  Steps<9> s{};
  for (int i = 0; i < 9; ++i) s.c[i] = 1.0 / ((2 * i + 2) * (2 * i + 3));  // 1/(2*3), 1/(4*5) ...
  return s;
}();
constexpr auto kCosSteps = [] {
  Steps<9> s{};
  for (int i = 0; i < 9; ++i) s.c[i] = 1.0 / ((2 * i + 1) * (2 * i + 2));  // 1/(1*2), 1/(3*4) ...
  return s;
}();
constexpr auto kOddInverses = [] {
  Steps<12> s{};
  for (int i = 0; i < 12; ++i) s.c[i] = 1.0 / (2 * i + 3);  // 1/3, 1/5 ... 1/25
  return s;
}();
constexpr auto kInverses = [] {
  Steps<13> s{};
  for (int i = 0; i < 13; ++i) s.c[i] = 1.0 / (i + 1);  // 1/1 ... 1/13
  return s;
}();

double sinKernel(double r) {
  const double r2 = r * r;
  double s = 1;
  for (int i = 8; i >= 0; --i) s = 1 - r2 * kSinSteps.c[i] * s;
  return r * s;
}

double cosKernel(double r) {
  const double r2 = r * r;
  double c = 1;
  for (int i = 8; i >= 0; --i) c = 1 - r2 * kCosSteps.c[i] * c;
  return c;
}

// atan for |t| <= tan(pi/16) ~ 0.199: t^27/27 is below 1e-19.
double atanKernel(double t) {
  const double t2 = t * t;
  double s = 0;
  for (int i = 11; i >= 0; --i) s = t2 * (kOddInverses.c[i] - s);
  return t * (1 - s);
}

}  // namespace

double sin(double x) {
  if (!std::isfinite(x)) return kNaN;
  int q = 0;
  const double r = reduce(x, q);
  switch (q) {
    case 0:
      return sinKernel(r);
    case 1:
      return cosKernel(r);
    case 2:
      return -sinKernel(r);
    default:
      return -cosKernel(r);
  }
}

double cos(double x) {
  if (!std::isfinite(x)) return kNaN;
  int q = 0;
  const double r = reduce(x, q);
  switch (q) {
    case 0:
      return cosKernel(r);
    case 1:
      return -sinKernel(r);
    case 2:
      return -cosKernel(r);
    default:
      return sinKernel(r);
  }
}

void sincos(double x, double& s, double& c) {
  if (!std::isfinite(x)) {
    s = c = kNaN;
    return;
  }
  int q = 0;
  const double r = reduce(x, q);
  const double sk = sinKernel(r), ck = cosKernel(r);
  switch (q) {
    case 0:
      s = sk, c = ck;
      break;
    case 1:
      s = ck, c = -sk;
      break;
    case 2:
      s = -sk, c = -ck;
      break;
    default:
      s = -ck, c = sk;
      break;
  }
}

double tan(double x) {
  if (!std::isfinite(x)) return kNaN;
  int q = 0;
  const double r = reduce(x, q);
  const double s = sinKernel(r), c = cosKernel(r);
  return q % 2 == 0 ? s / c : -c / s;
}

double atan(double x) {
  if (std::isnan(x)) return x;
  const double a = std::fabs(x);
  const bool inverted = a > 1;
  double t = inverted ? 1 / a : a;
  // Two halvings of the angle: atan(t) = 2 atan(t / (1 + sqrt(1 + t^2))).
  t = t / (1 + std::sqrt(1 + t * t));
  t = t / (1 + std::sqrt(1 + t * t));
  double r = 4 * atanKernel(t);
  if (inverted) r = kPiOver2 - r;
  return std::signbit(x) ? -r : r;
}

double atan2(double y, double x) {
  if (std::isnan(x) || std::isnan(y)) return kNaN;
  const bool negY = std::signbit(y);
  double r;
  if (y == 0) {
    r = std::signbit(x) ? kPi : 0;
  } else if (x == 0) {
    r = kPiOver2;
  } else if (std::isinf(x)) {
    if (std::isinf(y))
      r = x > 0 ? kPiOver4 : 3 * kPiOver4;
    else
      r = x > 0 ? 0 : kPi;
  } else if (std::isinf(y)) {
    r = kPiOver2;
  } else {
    r = atan(std::fabs(y) / std::fabs(x));
    if (x < 0) r = kPi - r;
  }
  return negY ? -r : r;
}

double asin(double x) {
  if (!(std::fabs(x) <= 1)) return kNaN;
  return atan2(x, std::sqrt((1 - x) * (1 + x)));
}

double acos(double x) {
  if (!(std::fabs(x) <= 1)) return kNaN;
  return atan2(std::sqrt((1 - x) * (1 + x)), x);
}

double exp(double x) {
  if (std::isnan(x)) return x;
  if (x > 709.8) return kInf;
  if (x < -745.2) return 0;
  // e^x = 2^k e^r with |r| <= ln2 / 2; the series to r^13 is then exact to 1e-17.
  const double k = std::floor(x * kInvLn2 + 0.5);
  const double r = (x - k * kLn2Hi) - k * kLn2Lo;
  double p = 1;
  for (int i = 12; i >= 0; --i) p = 1 + r * kInverses.c[i] * p;
  return std::ldexp(p, static_cast<int>(k));
}

double log(double x) {
  if (std::isnan(x) || x < 0) return kNaN;
  if (x == 0) return -kInf;
  if (std::isinf(x)) return x;
  int e = 0;
  double m = std::frexp(x, &e);  // [0.5, 1)
  if (m < 0.70710678118654752) m *= 2, --e;
  // log m = 2 atanh(s), |s| <= 0.172: s^25/25 is below 1e-20.
  const double s = (m - 1) / (m + 1), s2 = s * s;
  double a = 0;
  for (int i = 10; i >= 0; --i) a = s2 * (kOddInverses.c[i] + a);  // 1/3 ... 1/23
  const double logM = 2 * s * (1 + a);
  return e * kLn2Hi + (e * kLn2Lo + logM);
}

double pow(double x, double y) {
  if (y == 0 || x == 1) return 1;
  if (std::isnan(x) || std::isnan(y)) return kNaN;
  const bool oddInteger = std::fabs(y) < 0x1p53 && std::fmod(y, 2.0) != 0 && std::floor(y) == y;
  if (x == 0) {
    if (y > 0) return oddInteger ? x : 0;
    return oddInteger ? std::copysign(kInf, x) : kInf;
  }
  if (x < 0) {
    if (std::isinf(y)) return pow(-x, y);
    if (std::floor(y) != y) return kNaN;
    const double r = pow(-x, y);
    return oddInteger ? -r : r;
  }
  return exp(y * log(x));
}

float hypot(float x, float y) {
  const double dx = x, dy = y;
  return static_cast<float>(std::sqrt(dx * dx + dy * dy));
}

}  // namespace tz::pmath
