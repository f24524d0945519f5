#include "engine/math.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/portable_math.h"

namespace tz {

quat quatFromEuler(vec3 d) {
  // An axis without a turn is the identity and leaves the product as it is: skipped,
  // the pitch-only turns of the figures' limbs cost one sine and cosine.
  const vec3 r = glm::radians(d);
  quat q(1, 0, 0, 0);
  if (r.y != 0) q = angleAxis(r.y, kUp);
  if (r.x != 0) q = q * angleAxis(r.x, kRight);
  if (r.z != 0) q = q * angleAxis(r.z, kForward);
  return q;
}

vec3 eulerFromQuat(quat q) {
  // Inverse of qy * qx * qz.
  glm::mat3 m = glm::mat3_cast(glm::normalize(q));
  float sx = -m[2][1];
  sx = std::clamp(sx, -1.0f, 1.0f);
  float x = pmath::asin(sx);
  float y, z;
  if (std::abs(sx) < 0.99999f) {
    y = pmath::atan2(m[2][0], m[2][2]);
    z = pmath::atan2(m[0][1], m[1][1]);
  } else {
    y = pmath::atan2(-m[0][2], m[0][0]);
    z = 0;
  }
  vec3 deg = glm::degrees(vec3(x, y, z));
  for (int i = 0; i < 3; ++i) {
    if (deg[i] < 0) deg[i] += 360.0f;
    if (deg[i] >= 360.0f) deg[i] -= 360.0f;
  }
  return deg;
}

quat lookRotation(vec3 dir, vec3 up) {
  if (glm::length(dir) < 1e-6f) return quat(1, 0, 0, 0);
  vec3 f = glm::normalize(dir);
  vec3 r = glm::cross(up, f);
  if (glm::length(r) < 1e-6f) r = glm::cross(vec3(0, 0, 1), f);
  if (glm::length(r) < 1e-6f) r = kRight;
  r = glm::normalize(r);
  vec3 u = glm::cross(f, r);
  glm::mat3 m(r, u, f);
  return glm::normalize(glm::quat_cast(m));
}

quat slerpClamped(quat a, quat b, float t) { return slerp(a, b, std::clamp(t, 0.0f, 1.0f)); }

quat angleAxis(float radians, vec3 axis) {
  float s, c;
  pmath::sincos(radians * 0.5f, s, c);
  return quat(c, axis * s);
}

quat slerp(quat a, quat b, float t) {
  float c = glm::dot(a, b);
  if (c < 0) b = -b, c = -c;
  // Nearly the same turn: sin(angle) would divide by almost nothing.
  if (c > 1 - std::numeric_limits<float>::epsilon())
    return quat(glm::mix(a.w, b.w, t), glm::mix(a.x, b.x, t), glm::mix(a.y, b.y, t), glm::mix(a.z, b.z, t));
  const float angle = pmath::acos(c);
  return (pmath::sin((1 - t) * angle) * a + pmath::sin(t * angle) * b) / pmath::sin(angle);
}

float quatAngle(quat q) {
  // Near the identity acos loses its precision; the vector part's length keeps it.
  if (std::abs(q.w) > 0.877582561890372716130286068203503191f)
    return pmath::asin(std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z)) * 2;
  return pmath::acos(q.w) * 2;
}

}  // namespace tz
