/*
 * Moves the player once per update: input becomes a camera-relative direction, then an eased
 * speed, then a facing, and last a position. With a non-kinematic Rigidbody only the velocity is
 * set and physics does the moving; otherwise slide handles walls and probeGround and fallSpeed_
 * handle height. Flags such as crouched, holdStill and lockSprint are read afresh each update, and
 * the result goes to the animator.
 */
#include "frameworks/shooter/player_motor.h"

#include <algorithm>
#include <cmath>

#include "engine/physics/physics.h"
#include "engine/registry.h"
#include "frameworks/shooter/controls.h"
#include "frameworks/shooter/orbit_camera.h"

namespace tz::shooter {
namespace {
Registrar<PlayerMotor> reg("PlayerMotor");

constexpr float kGravity = 20;  // the character falls faster than a body would: snappier
constexpr float kStepHeight = 0.45f;
constexpr float kSkin = 0.05f;

uint32_t worldMask() { return kDefaultShotMask; }
}  // namespace

void PlayerMotor::create() {
  animator_ = gameObject().getComponentInChildren<Animator>();
  body_ = gameObject().getComponent<Rigidbody>();
  if (!camera) camera = world().findComponent<OrbitCamera>();
}

// The ray starts a step height above the feet and is 1.05 long, so it finds ground from 0.45 above
// to 0.6 below pos. On false, groundY is left unset.
bool PlayerMotor::probeGround(vec3 pos, float& groundY) const {
  RayFilter f;
  f.ignore.push_back(&gameObject());
  RayHit hit;
  auto& phys = const_cast<World&>(world()).system<PhysicsWorld>();
  if (!phys.raycast(pos + vec3(0, kStepHeight, 0), vec3(0, -1, 0), kStepHeight + 0.6f, hit, worldMask(),
                    false, &f))
    return false;
  groundY = hit.point.y;
  return true;
}

// Moves by delta, sliding along walls hit at knee and chest height.
vec3 PlayerMotor::slide(vec3 from, vec3 delta) const {
  auto& phys = const_cast<World&>(world()).system<PhysicsWorld>();
  RayFilter f;
  f.ignore.push_back(&gameObject());
  for (int pass = 0; pass < 2; ++pass) {
    float len = glm::length(delta);
    if (len < 1e-6f) return from;
    vec3 dir = delta / len;
    bool blocked = false;
    // The lower ray runs just above step height, so lower ledges do not block and the ground snap
    // in update lifts the feet onto them.
    for (float h : {kStepHeight + 0.05f, 1.2f}) {
      RayHit hit;
      if (phys.raycast(from + vec3(0, h, 0), dir, len + radius, hit, worldMask(), false, &f)) {
        vec3 n = hit.normal;
        n.y = 0;
        if (glm::length(n) < 1e-4f) continue;
        n = glm::normalize(n);
        // With a step of 0.1, a hit at 0.5 and radius 0.4, allowed is 0.05: half the step is
        // taken, and half of its along-wall part goes to the second pass.
        float allowed = std::max(0.0f, hit.distance - radius - kSkin);
        vec3 along = delta - n * glm::dot(delta, n);
        delta = dir * std::min(allowed, len);
        from += delta;
        delta = along * (1.0f - std::min(allowed, len) / len);
        blocked = true;
        break;
      }
    }
    if (!blocked) return from + delta;
  }
  // Blocked twice, as in a corner: the rest of the move is dropped.
  return from;
}

void PlayerMotor::update() {
  World& w = world();
  const float dt = static_cast<float>(w.clock().deltaTime());
  float h = Controls::axis(w, horizontalAxis), v = Controls::axis(w, verticalAxis);
  vec2 in(h, v);
  moveInput_ = std::min(1.0f, glm::length(in));
  if (moveInput_ > 1e-4f && glm::length(in) > 1) in /= glm::length(in);

  // Camera-relative axes on the ground plane.
  vec3 fwd = kForward;
  if (camera) {
    fwd = camera->gameObject().forward();
    fwd.y = 0;
    if (glm::length(fwd) < 1e-4f) fwd = kForward;
    fwd = glm::normalize(fwd);
  }
  vec3 right(fwd.z, 0, -fwd.x);
  vec3 dir = fwd * in.y + right * in.x;

  sprinting_ = !lockSprint && !crouched && moveInput_ > 0.5f && Controls::held(w, sprintButton);
  float target = 0;
  if (!holdStill && moveInput_ > 0.05f) {
    if (overriding_)
      target = aimSpeed;
    else if (crouched)
      target = crouchSpeed;
    else if (sprinting_)
      target = sprintSpeed;
    else
      target = moveInput_ <= 0.5f ? walkSpeed : runSpeed;
    // A slight push still moves at 35% of the chosen speed: input 0.1 walks at 1.8 * 0.35 = 0.63.
    target *= std::max(moveInput_, 0.35f);
  }
  speed_ += (target - speed_) * std::min(1.0f, 10 * dt);
  if (target == 0 && speed_ < 0.05f) speed_ = 0;
  // Without input the velocity is zero at once, while speed_ still eases down for its readers.
  vec3 velocity = moveInput_ > 1e-4f && glm::length(dir) > 1e-4f ? glm::normalize(dir) * speed_ : vec3(0);

  GameObject& o = gameObject();
  // A turn made by someone else since our last step (the target lock) swings the view
  // with it, so aiming stays on what the player now faces.
  const float yawNow = o.eulerAngles().y;
  if (hasYaw_ && camera) {
    // The remainder takes the short way round: from 350 to 10 degrees gives 20, not -340.
    float d = std::remainder(yawNow - lastYaw_, 360.0f);
    if (std::abs(d) > 0.01f) camera->setAngles(camera->angleH() + d, camera->angleV());
  }
  // Facing: the aiming behaviour faces the camera; otherwise turn towards the way we go.
  if (overriding_ && camera) {
    quat want = lookRotation(fwd);
    (void)yawNow;
    o.setRotation(slerpClamped(o.rotation(), want, std::min(1.0f, 20 * dt)));
  } else if (glm::length(velocity) > 0.05f) {
    quat want = lookRotation(glm::normalize(velocity));
    o.setRotation(slerpClamped(o.rotation(), want, std::min(1.0f, turnSmoothing * dt)));
  }

  if (body_ && !body_->isKinematic) {
    vec3 cur = body_->velocity();
    // The vertical part is kept, so falling stays with physics.
    body_->setVelocity({velocity.x, cur.y, velocity.z});
    float gy;
    grounded_ = probeGround(o.position(), gy) && o.position().y - gy < 0.15f;
  } else {
    vec3 pos = slide(o.position(), velocity * dt);
    float gy;
    bool ground = probeGround(pos, gy);
    // The tolerance grows with the fall: at speed 10 and dt 0.02 it is 0.22, enough to land this
    // frame. The 0.1 minimum keeps the feet down on slopes and small steps.
    if (ground && pos.y - gy <= std::max(0.1f, fallSpeed_ * dt + 0.02f)) {
      pos.y = gy;
      fallSpeed_ = 0;
      grounded_ = true;
    } else {
      fallSpeed_ += kGravity * dt;
      pos.y -= fallSpeed_ * dt;
      if (ground && pos.y < gy) pos.y = gy, fallSpeed_ = 0;
      grounded_ = ground && pos.y - gy < 0.1f;
      // Never fall out of the world for good.
      if (pos.y < -50) pos = vec3(pos.x, 2, pos.z), fallSpeed_ = 0;
    }
    o.setPosition(pos);
  }

  // Stored after our own turn, so the next update sees only turns made by others.
  lastYaw_ = o.eulerAngles().y;
  hasYaw_ = true;
  if (animator_) {
    animator_->setBool("Grounded", grounded_);
    animator_->setFloat("Speed", speed_);
    animator_->velocity = velocity;
  }
}

}  // namespace tz::shooter
