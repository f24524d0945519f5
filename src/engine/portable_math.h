#pragma once

// The game's own elementary functions. C libraries round sin, atan2, exp and the like
// differently in the last bit, and a replay that parts there parts for good; these use
// only IEEE operations that every platform rounds alike (+ - * /, sqrt, floor, ldexp,
// frexp), so a seed gives the same bits on the desktop, in the browser and on a phone.
// Double inside, so the float results are almost always the correctly rounded ones.
// docs/determinism.md has the rules for code that does maths.
namespace tz::pmath {

double sin(double x);
double cos(double x);
// Both at once from one argument reduction; the same bits as sin(x) and cos(x).
void sincos(double x, double& s, double& c);
double tan(double x);
double atan(double x);
double atan2(double y, double x);
double asin(double x);
double acos(double x);
double exp(double x);
double log(double x);
double pow(double x, double y);

inline float sin(float x) { return static_cast<float>(sin(static_cast<double>(x))); }
inline float cos(float x) { return static_cast<float>(cos(static_cast<double>(x))); }
inline void sincos(float x, float& s, float& c) {
  double sd, cd;
  sincos(static_cast<double>(x), sd, cd);
  s = static_cast<float>(sd);
  c = static_cast<float>(cd);
}
inline float tan(float x) { return static_cast<float>(tan(static_cast<double>(x))); }
inline float atan(float x) { return static_cast<float>(atan(static_cast<double>(x))); }
inline float atan2(float y, float x) {
  return static_cast<float>(atan2(static_cast<double>(y), static_cast<double>(x)));
}
inline float asin(float x) { return static_cast<float>(asin(static_cast<double>(x))); }
inline float acos(float x) { return static_cast<float>(acos(static_cast<double>(x))); }
inline float exp(float x) { return static_cast<float>(exp(static_cast<double>(x))); }
inline float log(float x) { return static_cast<float>(log(static_cast<double>(x))); }
inline float pow(float x, float y) {
  return static_cast<float>(pow(static_cast<double>(x), static_cast<double>(y)));
}
// Squares of floats are exact in a double: one rounding in the sum, one in the root.
float hypot(float x, float y);

}  // namespace tz::pmath
