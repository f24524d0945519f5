#pragma once
#define GLM_ENABLE_EXPERIMENTAL
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/gtx/quaternion.hpp>

namespace tz {

using glm::quat;
using glm::vec2;
using glm::vec3;

inline constexpr vec3 kUp{0, 1, 0};
inline constexpr vec3 kForward{0, 0, 1};
inline constexpr vec3 kRight{1, 0, 0};
inline vec3 withY(vec3 v, float y) {
  v.y = y;
  return v;
}

// Euler angles in degrees, applied in the order Z, then X, then Y (yaw outermost),
// the convention of the engines this game's data was authored for.
quat quatFromEuler(vec3 degrees);
vec3 eulerFromQuat(quat q);
// Rotation whose forward (+z) looks along dir with the given up; identity for a zero dir.
quat lookRotation(vec3 dir, vec3 up = kUp);
// Spherical interpolation with t clamped to [0, 1].
quat slerpClamped(quat a, quat b, float t);

// glm's forms of these call the C library's sine and cosine; these use the game's own
// (engine/portable_math.h) and otherwise do the same.
// The turn of `radians` about a unit axis.
quat angleAxis(float radians, vec3 axis);
// Along the shorter arc; t is not clamped.
quat slerp(quat a, quat b, float t);
// The angle of the turn q makes, in radians.
float quatAngle(quat q);

}  // namespace tz
