#include "dressing/camera_shake.h"

#include <cmath>

#include "engine/portable_math.h"
#include "engine/registry.h"
#include "engine/world.h"

namespace tz {

static Registrar<CameraShake> regShake("CameraShake");
static Registrar<CameraShakeMotion> regMotion("CameraShakeMotion");

namespace {
const int kTriggerId = Animator::stringToHash(CameraShake::kTrigger);
}

void CameraShake::shakeCamera() {
  if (cameraShakeAnimator) cameraShakeAnimator->setTrigger(kTriggerId);
}

void CameraShakeMotion::create() {
  if (!animator) animator = gameObject().getComponent<Animator>();
  if (!camera) camera = gameObject().getComponent<Camera>();
}

void CameraShakeMotion::lateUpdate() {
  if (!animator || !camera) return;
  if (animator->consumeTrigger(kTriggerId)) {
    playing_ = true;
    elapsed_ = 0;
    ++started_;
  }
  if (!playing_) return;
  elapsed_ += static_cast<float>(world().clock().deltaTime());
  if (!(elapsed_ < duration)) {  // also ends on a non-finite frame time
    playing_ = false;
    apply(vec3(0), vec3(0));
    return;
  }
  // Deterministic wobble (no draw from the game's random source): three
  // incommensurate sines under a quadratic fade.
  float fade = 1 - elapsed_ / duration;
  fade *= fade;
  float t = elapsed_ * frequency * 6.2831853f;
  vec3 offset{pmath::sin(t), pmath::sin(t * 1.31f + 1.7f), 0.5f * pmath::sin(t * 0.87f + 0.4f)};
  vec3 euler{pmath::sin(t * 1.13f + 0.9f), 0.5f * pmath::sin(t * 0.79f + 2.1f), pmath::sin(t * 1.47f)};
  apply(offset * (amplitude * fade), euler * (angle * fade));
}

void CameraShakeMotion::apply(vec3 offset, vec3 euler) {
  // Adds just the change since the last call, so shake added by others is kept and a final call
  // with zeros takes this one's share out.
  camera->shakeOffset += offset - appliedOffset_;
  camera->shakeEuler += euler - appliedEuler_;
  appliedOffset_ = offset;
  appliedEuler_ = euler;
}

}  // namespace tz
