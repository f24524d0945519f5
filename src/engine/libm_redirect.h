#pragma once

// Included ahead of everything in the physics and navigation libraries' code and in the
// files that include their headers (cmake/third_party.cmake). Their float maths would call
// the platform's C library, which rounds sinf, atan2f, powf... differently on each
// platform; this sends those calls to the game's own routines instead, so a physics step
// gives the same bits on the desktop, in the browser and on a phone.
#ifdef __cplusplus
#include <math.h>

#include <cmath>

// Declared here again rather than included: the header is reached by another path too.
namespace tz::pmath {
double sin(double x);
double cos(double x);
double tan(double x);
double atan(double x);
double atan2(double y, double x);
double asin(double x);
double acos(double x);
double exp(double x);
double log(double x);
double pow(double x, double y);
}  // namespace tz::pmath

// Computed in double and rounded once, as pmath's float overloads do.
#define TZ_PMATH_F1(f, x) static_cast<float>(::tz::pmath::f(static_cast<double>(static_cast<float>(x))))
#define TZ_PMATH_F2(f, x, y)                                                    \
  static_cast<float>(::tz::pmath::f(static_cast<double>(static_cast<float>(x)), \
                                    static_cast<double>(static_cast<float>(y))))
#define sinf(x) TZ_PMATH_F1(sin, x)
#define cosf(x) TZ_PMATH_F1(cos, x)
#define tanf(x) TZ_PMATH_F1(tan, x)
#define atanf(x) TZ_PMATH_F1(atan, x)
#define asinf(x) TZ_PMATH_F1(asin, x)
#define acosf(x) TZ_PMATH_F1(acos, x)
#define expf(x) TZ_PMATH_F1(exp, x)
#define logf(x) TZ_PMATH_F1(log, x)
#define atan2f(y, x) TZ_PMATH_F2(atan2, y, x)
#define powf(x, y) TZ_PMATH_F2(pow, x, y)
#endif
