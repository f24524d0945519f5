#include "app/human_limits.h"

#include <algorithm>
#include <cmath>

#include "engine/physics/physics.h"
#include "engine/portable_math.h"
#include "engine/render.h"
#include "engine/world.h"
#include "frameworks/shooter/controls.h"
#include "frameworks/shooter/orbit_camera.h"

namespace tz {
namespace {

// About ten turns a second at the spring's own pace, a little under critical damping:
// a flick lands just past the target and comes back.
constexpr float kStiffness = 110;
constexpr float kDamping = 15;

bool partOf(const GameObject* o, const GameObject* root) {
  for (; o; o = o->parent())
    if (o == root) return true;
  return false;
}

// A normal draw from two uniform ones: the resting error clusters, with a tail.
float gauss(Random& rng) {
  const float u = std::max(rng.rangef(0, 1), 1e-6f), v = rng.rangef(0, 1);
  return std::sqrt(-2 * pmath::log(u)) * pmath::cos(6.2831853f * v);
}

}  // namespace

void HumanAim::retarget(Random& rng) {
  // Per axis: a resting error of restError degrees over both axes, typically.
  const float s = limits_.restError / std::sqrt(2.0f);
  rest_ = vec2(gauss(rng) * s, gauss(rng) * s);
}

void HumanAim::settle(Random& rng, double now) {
  if (now < nextSettle_) return;
  nextSettle_ = now + limits_.restErrorEvery;
  retarget(rng);
}

vec2 HumanAim::step(vec2 err, float dt) {
  if (dt <= 0) return vec2(0);
  vel_ += (err * kStiffness - vel_ * kDamping) * dt;
  const float speed = glm::length(vel_);
  if (speed > limits_.maxTurn) vel_ *= limits_.maxTurn / speed;
  return vel_ * dt;
}

bool onScreen(World& w, const shooter::OrbitCamera& cam, const GameObject* player, const GameObject& enemy,
              vec3 point, const HumanLimits& l) {
  const GameObject& view = cam.gameObject();
  const vec3 eye = view.position();
  const vec3 d = point - eye;
  const float z = glm::dot(d, view.forward());
  if (z < 0.3f) return false;
  const Camera* lens = view.getComponent<Camera>();
  const float tanV = pmath::tan(glm::radians((lens ? lens->fieldOfView : 60.0f) * 0.5f)) * l.screenMargin;
  const float tanH = tanV * l.aspect;
  if (std::abs(glm::dot(d, view.right())) > z * tanH || std::abs(glm::dot(d, view.up())) > z * tanV)
    return false;
  // Nothing through walls: the first thing on the line from the lens must be the enemy.
  RayFilter f;
  if (player) f.ignore.push_back(player);
  RayHit hit;
  auto& phys = w.system<PhysicsWorld>();
  if (!phys.raycast(eye, d, glm::length(d) + 0.5f, hit, shooter::kDefaultShotMask, false, &f)) return false;
  return partOf(hit.object, &enemy);
}

}  // namespace tz
