#pragma once

// Included ahead of everything in the physics and navigation libraries' code and in the
// files that include their headers (cmake/third_party.cmake). Their float maths would call
// the platform's C library, which rounds sinf, atan2f, powf... differently on each
// platform; this sends those calls to the game's own routines instead, so a physics step
// gives the same bits on the desktop, in the browser and on a phone.
#ifdef __cplusplus
#include <math.h>

#include <cmath>

#include "portable_math.h"

// pmath's float overloads: in double, rounded once.
#define sinf(x) ::tz::pmath::sin(static_cast<float>(x))
#define cosf(x) ::tz::pmath::cos(static_cast<float>(x))
#define tanf(x) ::tz::pmath::tan(static_cast<float>(x))
#define atanf(x) ::tz::pmath::atan(static_cast<float>(x))
#define asinf(x) ::tz::pmath::asin(static_cast<float>(x))
#define acosf(x) ::tz::pmath::acos(static_cast<float>(x))
#define expf(x) ::tz::pmath::exp(static_cast<float>(x))
#define logf(x) ::tz::pmath::log(static_cast<float>(x))
#define atan2f(y, x) ::tz::pmath::atan2(static_cast<float>(y), static_cast<float>(x))
#define powf(x, y) ::tz::pmath::pow(static_cast<float>(x), static_cast<float>(y))
#endif
