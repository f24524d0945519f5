#pragma once
#include <string>

#include "engine/component.h"
#include "engine/sequence.h"
#include "frameworks/shooter/controls.h"

namespace tz::shooter {

class Hooks;
class PlayerMotor;
class OrbitCamera;

// Aiming: the aim control zooms the camera over the shoulder and makes the player face
// where the camera looks. The game publishes the aim state in the store, and aiming
// cannot stay up without a weapon in hand.
class AimBehaviour : public Component {
 public:
  static void describe(auto& b) {
    b.field("aimButton", &AimBehaviour::aimButton)
        .field("shoulderButton", &AimBehaviour::shoulderButton)
        .field("aimPivotOffset", &AimBehaviour::aimPivotOffset)
        .field("aimCamOffset", &AimBehaviour::aimCamOffset)
        .field("aimPitchSwing", &AimBehaviour::aimPitchSwing)
        .field("aimMaxVerticalAngle", &AimBehaviour::aimMaxVerticalAngle)
        .field("aimFieldOfView", &AimBehaviour::aimFieldOfView)
        .field("crosshair", &AimBehaviour::crosshair)
        .op("swapShoulder", &AimBehaviour::swapShoulder);
  }
  std::string aimButton = "Aim";
  std::string shoulderButton = "Shoulder";
  vec3 aimPivotOffset{0.68f, 1.5f, 0};
  vec3 aimCamOffset{0, 0.25f, -1.4f};
  float aimPitchSwing = 1;  // of the pitch that swings the camera about the pivot, as OrbitCamera
  float aimMaxVerticalAngle = 60;
  float aimFieldOfView = 42;
  GameObject* crosshair = nullptr;  // shown while aiming

  bool aim = false;

  void create() override;
  // The aiming step runs after every frame step, so it reads the weapon state the
  // shooting step stored this frame: an older aim-off's "no weapon" then never reaches
  // it and cannot start the next aim-off, and the next, while a weapon is in hand.
  void lateUpdate() override;

  Sequence ToggleAimOn();
  Sequence ToggleAimOff();
  void swapShoulder();
  // Something right in front of the player's chest: shots would hit it, not the target.
  bool isAimBlocked() const;
  PlayerMotor* motor() const { return motor_; }
  OrbitCamera* camera() const { return camera_; }
  int aimOffRunning() const { return aimOffRunning_; }

 private:
  void applyAimView();
  const Hooks& hooks();
  Hooks* hooks_ = nullptr;
  PlayerMotor* motor_ = nullptr;
  OrbitCamera* camera_ = nullptr;
  PressEdge shoulderEdge_;
  bool aimViewUp_ = false;  // the aim-on sequence has reached the camera
  int aimOffRunning_ = 0;
  // Order of the aim sequences' starts: an aim-off cancels every aim-on started before it.
  int ticket_ = 0, lastAimOff_ = 0;
};

}  // namespace tz::shooter
