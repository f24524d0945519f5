#include "frameworks/shooter/aim_behaviour.h"

#include "engine/animator.h"
#include "engine/physics/physics.h"
#include "engine/prefs.h"
#include "engine/registry.h"
#include "frameworks/shooter/hooks.h"
#include "frameworks/shooter/orbit_camera.h"
#include "frameworks/shooter/player_motor.h"

namespace tz::shooter {
namespace {
Registrar<AimBehaviour> reg("AimBehaviour");
}

const Hooks& AimBehaviour::hooks() {
  if (!hooks_) hooks_ = &Hooks::of(world());
  return *hooks_;
}

void AimBehaviour::create() {
  // Game hook: aiming counts as on from the start until the first aim step says otherwise.
  world().prefs().set(hooks().aimState, kAiming);
  startSequence(ToggleAimOn());

  motor_ = gameObject().getComponent<PlayerMotor>();
  camera_ = motor_ && motor_->camera ? motor_->camera : world().findComponent<OrbitCamera>();
  if (alive(crosshair)) crosshair->setActive(false);
}

void AimBehaviour::lateUpdate() {
  World& w = world();
  Prefs& prefs = w.prefs();
  const Hooks& hooks = this->hooks();
  const float aimAxis = Controls::axis(w, aimButton);

  // Game hook: the aim state is published for the shooting behaviour.
  if (aimAxis != 0 && !aim) {
    prefs.set(hooks.aimState, kAiming);
    startSequence(ToggleAimOn());
  } else if (aim && aimAxis == 0) {
    prefs.set(hooks.aimState, kNotAiming);
    startSequence(ToggleAimOff());
  }

  // The framework's own aiming work.
  if (motor_) motor_->lockSprint = aim;
  if (shoulderEdge_.update(Controls::held(w, shoulderButton)) && aim) swapShoulder();
  // A quick re-aim can land while an older aim-off resets the camera: put the view back.
  if (aim && aimViewUp_ && camera_ && !camera_->hasAimOffsets()) applyAimView();
  if (aim && aimViewUp_ && motor_ && !motor_->isOverriding(this)) motor_->overrideWithBehaviour(this);
  if (auto* anim = motor_ ? motor_->animator() : gameObject().getComponentInChildren<Animator>())
    anim->setBool("Aim", aim);
  if (alive(crosshair) && crosshair->activeSelf() != aim) crosshair->setActive(aim);

  // Game hook: no weapon in hand, so aiming is switched off.
  if (prefs.get(hooks.weaponState) == kNoWeapon) {
    prefs.set(hooks.weaponState, kAimSwitchingOff);
    startSequence(ToggleAimOff());
  }
}

void AimBehaviour::applyAimView() {
  if (!camera_) return;
  camera_->setTargetOffsets(aimPivotOffset, aimCamOffset, aimPitchSwing);
  camera_->setMaxVerticalAngle(aimMaxVerticalAngle);
  camera_->setFov(aimFieldOfView);
}

Sequence AimBehaviour::ToggleAimOn() {
  const int ticket = ++ticket_;
  auto cancelled = [this, ticket] { return lastAimOff_ > ticket; };
  co_await waitSeconds(0.05);
  // Already up (a second press while it came up), called off, or no footing to aim from.
  if (aim || cancelled() || (motor_ && !motor_->isGrounded())) co_return;
  aim = true;
  co_await waitSeconds(0.1);
  if (!aim || cancelled()) co_return;
  applyAimView();
  aimViewUp_ = true;
  co_await waitSeconds(0.05);
  if (!aim || cancelled()) co_return;
  if (motor_) motor_->overrideWithBehaviour(this);
}

Sequence AimBehaviour::ToggleAimOff() {
  // Game hook: the aim-off sequence's three steps.
  ++aimOffRunning_;
  lastAimOff_ = ++ticket_;
  aim = false;
  aimViewUp_ = false;
  co_await waitSeconds(0.3);
  if (camera_) {
    camera_->resetTargetOffsets();
    camera_->resetMaxVerticalAngle();
    camera_->resetFov();
  }
  co_await waitSeconds(0.05);
  if (motor_) motor_->revokeOverridingBehaviour(this);
  world().prefs().set(hooks().weaponState, kNoWeapon);
  --aimOffRunning_;
}

void AimBehaviour::swapShoulder() {
  if (camera_) camera_->swapShoulder();
}

bool AimBehaviour::isAimBlocked() const {
  auto& phys = const_cast<World&>(world()).system<PhysicsWorld>();
  const GameObject& o = gameObject();
  RayFilter f;
  f.ignore.push_back(&o);
  RayHit hit;
  return phys.raycast(o.position() + vec3(0, 1.35f, 0), o.forward(), 0.45f, hit, kDefaultShotMask, false, &f);
}

}  // namespace tz::shooter
