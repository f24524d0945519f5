#include "frameworks/shooter/cover_behaviour.h"

#include "engine/animator.h"
#include "engine/physics/physics.h"
#include "engine/registry.h"
#include "frameworks/shooter/aim_behaviour.h"
#include "frameworks/shooter/player_motor.h"

namespace tz::shooter {
namespace {
Registrar<CoverBehaviour> reg("CoverBehaviour");
}

void CoverBehaviour::create() {
  motor_ = gameObject().getComponent<PlayerMotor>();
  aim_ = gameObject().getComponent<AimBehaviour>();
}

int CoverBehaviour::probe(vec3& wallNormal) const {
  auto& phys = const_cast<World&>(world()).system<PhysicsWorld>();
  const GameObject& o = gameObject();
  RayFilter f;
  f.ignore.push_back(&o);
  RayHit low, high;
  vec3 fwd = o.forward();
  fwd.y = 0;
  // A vertical forward has no level heading, and normalizing it would divide by zero.
  if (glm::length(fwd) < 1e-4f) return 0;
  fwd = glm::normalize(fwd);
  if (!phys.raycast(o.position() + vec3(0, lowHeight, 0), fwd, reach, low, kDefaultShotMask, false, &f))
    return 0;
  wallNormal = low.normal;
  // 2 means the wall also blocks the high ray, 1 that it is low. The extra 0.2 reach still catches
  // an upper part set slightly back.
  return phys.raycast(o.position() + vec3(0, highHeight, 0), fwd, reach + 0.2f, high, kDefaultShotMask, false,
                      &f)
             ? 2
             : 1;
}

void CoverBehaviour::toggleCover() {
  if (inCover_) {
    inCover_ = false;
    return;
  }
  vec3 n;
  int kind = probe(n);
  if (kind == 0) return;
  inCover_ = true;
  lowCover_ = kind == 1;
  wallNormal_ = n;
}

void CoverBehaviour::update() {
  World& w = world();
  if (coverEdge_.update(Controls::held(w, coverButton))) toggleCover();
  if (crouchEdge_.update(Controls::held(w, crouchButton)) && !inCover_) crouchToggle_ = !crouchToggle_;

  if (inCover_ && motor_ && motor_->isMoving()) {
    // Stepping back from the wall, or sliding off its end, leaves cover.
    vec3 n;
    vec3 v = motor_->animator() ? motor_->animator()->velocity : vec3(0);
    if (glm::dot(v, wallNormal_) > 0.3f || probe(n) == 0) inCover_ = false;
  }
  const bool aiming = aim_ && aim_->aim;
  crouch_ = (inCover_ && lowCover_ && !aiming) || (!inCover_ && crouchToggle_);
  if (motor_) motor_->crouched = crouch_;
  Animator* anim = motor_ ? motor_->animator() : gameObject().getComponentInChildren<Animator>();
  if (anim) {
    anim->setBool("Cover", inCover_);
    // Readers differ: the feet take the crouch as a weight, the rig as a switch.
    anim->setFloat("Crouch", crouch_ ? 1.0f : 0.0f);
    anim->setBool("Crouch", crouch_);
  }
}

}  // namespace tz::shooter
