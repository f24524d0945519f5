#include "frameworks/shooter/orbit_camera.h"

#include <algorithm>
#include <cmath>

#include "engine/physics/physics.h"
#include "engine/portable_math.h"
#include "engine/prefs.h"
#include "engine/registry.h"
#include "engine/render.h"
#include "frameworks/shooter/controls.h"
#include "frameworks/shooter/hooks.h"

namespace tz::shooter {
namespace {
Registrar<OrbitCamera> reg("OrbitCamera");

constexpr float kWallMargin = 0.2f;
constexpr float kRecoilReturn = 10;  // per second
}  // namespace

vec3 aimPointOf(const GameObject& o) {
  if (auto* c = o.getComponent<Collider>()) return o.position() + o.rotation() * c->center;
  return o.position();
}

GameObject* OrbitCamera::target() {
  if (!alive(player)) player = world().findWithTag("Player");
  return alive(player) ? player : nullptr;
}

void OrbitCamera::create() {
  camera_ = gameObject().getComponent<Camera>();
  targetMaxVerticalAngle_ = maxVerticalAngle;
  targetFov_ = fieldOfView;
  resetTargetOffsets();
  smoothPivot_ = targetPivot_;
  smoothCam_ = targetCam_;
  if (GameObject* p = target()) angleH_ = p->eulerAngles().y;
  place();
}

void OrbitCamera::setTargetOffsets(vec3 newPivotOffset, vec3 newCamOffset, float pitchSwing) {
  targetPivot_ = newPivotOffset;
  targetCam_ = newCamOffset;
  targetSwing_ = pitchSwing;
}

void OrbitCamera::resetTargetOffsets() {
  targetPivot_ = pivotOffset;
  targetCam_ = camOffset;
  targetSwing_ = 1;
}

void OrbitCamera::setAngles(float h, float v) {
  angleH_ = std::fmod(h, 360.0f);
  angleV_ = std::clamp(v, minVerticalAngle, std::max(minVerticalAngle, targetMaxVerticalAngle_));
}

vec3 OrbitCamera::lensAt(float h, float v, vec3 pivot, vec3 cam, float pitchSwing) {
  GameObject* p = target();
  if (!p) return gameObject().position();
  quat yaw = quatFromEuler({0, h, 0});
  const quat swing = quatFromEuler({-v * pitchSwing, h, 0});
  const vec3 right = yaw * kRight;
  // The sideways part of both offsets lies along the same level right axis: the view ray
  // then runs in a vertical plane that far from the player's axis whatever the pitch,
  // which is what keeps the figure off the crosshair.
  const float lateral = pivot.x + cam.x;
  const vec3 axis = p->position() + yaw * vec3(0, pivot.y, pivot.z);

  auto& phys = world().system<PhysicsWorld>();
  RayFilter f;
  f.ignore.push_back(p);
  // Room beside the player's axis on one side, walls considered.
  auto room = [&](float side) {
    RayHit hit;
    const float want = std::abs(lateral);
    if (want < 1e-4f) return 0.0f;
    if (phys.raycast(axis, right * side, want + kWallMargin, hit, kDefaultShotMask, false, &f))
      return std::max(0.0f, hit.distance - kWallMargin);
    return want;
  };
  float side = shoulder_ * (lateral < 0 ? -1.0f : 1.0f);
  float free = room(side);
  // A wall at this shoulder: look over the other one while it has more room, so the
  // figure does not slide in front of the crosshair.
  if (free < std::abs(lateral) - 1e-3f) {
    const float other = room(-side);
    if (other > free + 1e-3f) {
      side = -side;
      free = other;
    }
  }
  const vec3 shoulderPoint = axis + right * side * free;

  // Then back from the shoulder, keeping on the player's side of any wall.
  const vec3 back = swing * vec3(0, cam.y, cam.z);
  vec3 want = shoulderPoint + back;
  const float len = glm::length(back);
  if (len > 1e-4f) {
    RayHit hit;
    if (phys.raycast(shoulderPoint, back, len + kWallMargin, hit, kDefaultShotMask, false, &f))
      want = shoulderPoint + back / len * std::max(0.1f, hit.distance - kWallMargin);
  }
  return want;
}

void OrbitCamera::place() {
  if (!target()) return;
  gameObject().setPosition(lensAt(angleH_, angleV_ + recoil_, smoothPivot_, smoothCam_, smoothSwing_));
  gameObject().setRotation(quatFromEuler({-(angleV_ + recoil_), angleH_, 0}));
}

void OrbitCamera::aimAt(vec3 point) {
  smoothPivot_ = targetPivot_;
  smoothCam_ = targetCam_;
  smoothSwing_ = targetSwing_;
  recoil_ = 0;
  for (int i = 0; i < 4; ++i) {
    place();
    vec3 d = point - gameObject().position();
    if (glm::length(d) < 1e-4f) return;
    d = glm::normalize(d);
    float h = glm::degrees(pmath::atan2(d.x, d.z));
    float v = glm::degrees(pmath::asin(std::clamp(d.y, -1.0f, 1.0f)));
    angleH_ = h;
    angleV_ = std::clamp(v, -89.0f, 89.0f);
  }
  place();
}

void OrbitCamera::lateUpdate() {
  World& w = world();
  const float dt = static_cast<float>(w.clock().deltaTime());
  const Hooks& hooks = Hooks::of(w);
  const Prefs& prefs = w.prefs();
  const float sensitivity = prefs.has(hooks.lookSensitivity) ? prefs.get(hooks.lookSensitivity) : 1.0f;
  const float invert = prefs.has(hooks.invertLook) && prefs.get(hooks.invertLook) == 1 ? -1.0f : 1.0f;
  angleH_ += w.input().lookX() * horizontalAimingSpeed * sensitivity;
  angleV_ += w.input().lookY() * verticalAimingSpeed * sensitivity * invert;
  angleH_ = std::fmod(angleH_, 360.0f);
  // The upper limit eases towards its target so a reset does not snap the view.
  float maxV = std::max(minVerticalAngle, targetMaxVerticalAngle_);
  if (angleV_ > maxV) angleV_ = std::max(maxV, angleV_ - 90 * dt);
  angleV_ = std::max(angleV_, minVerticalAngle);

  float k = std::min(1.0f, smooth * dt);
  smoothPivot_ += (targetPivot_ - smoothPivot_) * k;
  smoothCam_ += (targetCam_ - smoothCam_) * k;
  smoothSwing_ += (targetSwing_ - smoothSwing_) * k;
  recoil_ = std::max(0.0f, recoil_ - kRecoilReturn * dt * std::max(1.0f, recoil_));
  place();
  if (camera_) camera_->fieldOfView += (targetFov_ - camera_->fieldOfView) * k;
  w.audio().setListener(gameObject().position());
}

}  // namespace tz::shooter
