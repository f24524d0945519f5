#pragma once
#include "engine/animator.h"
#include "engine/component.h"
#include "engine/render.h"
#include "frameworks/effects/hooks.h"

namespace tz {

// Asks the camera's animation controller for a shake; the effects' launcher calls it.
class CameraShake : public effects::CameraShaker {
 public:
  static void describe(auto& b) {
    b.field("CamerShakeAnimator", &CameraShake::cameraShakeAnimator)
        .op("ShakeCamera", &CameraShake::shakeCamera);
  }
  static constexpr const char* kTrigger = "CameraShakeTrigger";
  Animator* cameraShakeAnimator = nullptr;
  void shakeCamera() override;
};

// The shake animation itself: when the controller's "CameraShakeTrigger" fires, it
// plays a short decaying wobble into the camera's draw offsets. A trigger that
// arrives mid-shake starts it again (one shake per consumed trigger).
class CameraShakeMotion : public Component {
 public:
  static void describe(auto& b) {
    b.field("animator", &CameraShakeMotion::animator)
        .field("camera", &CameraShakeMotion::camera)
        .field("duration", &CameraShakeMotion::duration)
        .field("amplitude", &CameraShakeMotion::amplitude)
        .field("angle", &CameraShakeMotion::angle)
        .field("frequency", &CameraShakeMotion::frequency);
  }
  Animator* animator = nullptr;  // default: the one on this object
  Camera* camera = nullptr;      // default: the one on this object
  float duration = 0.3f;         // game seconds
  float amplitude = 0.08f;       // units at the start of the shake
  float angle = 1.2f;            // degrees at the start of the shake
  float frequency = 24;          // wobbles per second

  void create() override;
  void lateUpdate() override;
  bool playing() const { return playing_; }
  int shakesStarted() const { return started_; }

 private:
  void apply(vec3 offset, vec3 euler);
  bool playing_ = false;
  int started_ = 0;
  float elapsed_ = 0;
  // What this shake added last, so it composes with other writers of the offsets.
  vec3 appliedOffset_{0}, appliedEuler_{0};
};

}  // namespace tz
