#include "app/cover_spot.h"

#include <cmath>

namespace tz {
namespace {
vec3 flat(vec3 v) { return {v.x, 0, v.z}; }
constexpr float kAmongFoes = 4;       // m from the foes' centre
constexpr float kHurtWalk = 6;        // m a hurt bot walks to a wall
constexpr float kBehindWall = 0.55f;  // m from the wall's face, where the player crouches
}  // namespace

bool chooseCoverSpot(const std::vector<CoverWall>& walls, vec3 from, vec3 foes, float health,
                     CoverChoice& out) {
  float best = 1e30f;
  bool found = false;
  for (const CoverWall& c : walls) {
    vec3 toFoes = flat(foes - c.centre);
    if (glm::length(toFoes) < kAmongFoes) continue;
    toFoes = glm::normalize(toFoes);
    // The face away from the enemies.
    const vec3 axisZ = c.forward, axisX = c.right;
    const bool alongZ = std::abs(glm::dot(toFoes, axisZ)) >= std::abs(glm::dot(toFoes, axisX));
    vec3 normal = alongZ ? axisZ : axisX;
    if (glm::dot(normal, toFoes) > 0) normal = -normal;
    const float half = (alongZ ? c.scale.z : c.scale.x) * 0.5f;
    const vec3 p = flat(c.centre) + normal * (half + kBehindWall);
    const float walk = glm::length(p - flat(from));
    if (health < 50 && walk > kHurtWalk) continue;
    // Nearer the enemies is better, but less than every step of the walk there.
    const float d = walk + 0.3f * glm::length(flat(foes) - p);
    if (d < best) best = d, out = {p, flat(c.centre)}, found = true;
  }
  return found;
}

bool stillCovers(vec3 spot, vec3 wall, vec3 foes) {
  return glm::dot(flat(wall - spot), flat(foes - spot)) > 0;
}

}  // namespace tz
