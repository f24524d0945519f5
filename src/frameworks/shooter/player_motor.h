#pragma once
#include <string>

#include "engine/animator.h"
#include "engine/component.h"

namespace tz {
class Rigidbody;
}

namespace tz::shooter {

class OrbitCamera;

// The player's feet: camera-relative walk, run and sprint from the movement axes, turning
// towards the way it moves, gravity and ground contact. Another behaviour (aiming) may
// take over the facing; the motor then strafes and faces the camera.
class PlayerMotor : public Component {
 public:
  static void describe(auto& b) {
    b.field("walkSpeed", &PlayerMotor::walkSpeed)
        .field("runSpeed", &PlayerMotor::runSpeed)
        .field("sprintSpeed", &PlayerMotor::sprintSpeed)
        .field("aimSpeed", &PlayerMotor::aimSpeed)
        .field("crouchSpeed", &PlayerMotor::crouchSpeed)
        .field("turnSmoothing", &PlayerMotor::turnSmoothing)
        .field("radius", &PlayerMotor::radius)
        .field("camera", &PlayerMotor::camera)
        .field("horizontalAxis", &PlayerMotor::horizontalAxis)
        .field("verticalAxis", &PlayerMotor::verticalAxis)
        .field("sprintButton", &PlayerMotor::sprintButton);
  }
  float walkSpeed = 1.8f;
  float runSpeed = 4.2f;
  float sprintSpeed = 6.5f;
  float aimSpeed = 2.2f;
  float crouchSpeed = 1.2f;
  float turnSmoothing = 12;  // per second
  float radius = 0.4f;
  OrbitCamera* camera = nullptr;
  std::string horizontalAxis = "Horizontal";
  std::string verticalAxis = "Vertical";
  std::string sprintButton = "Sprint";

  void create() override;
  void update() override;

  // Facing control: the overriding behaviour wins until it gives it back.
  void overrideWithBehaviour(const Component* c) { overriding_ = c; }
  void revokeOverridingBehaviour(const Component* c) {
    if (overriding_ == c) overriding_ = nullptr;
  }
  bool isOverriding(const Component* c = nullptr) const {
    return c ? overriding_ == c : overriding_ != nullptr;
  }
  // Aiming forbids sprinting; cover holds the player still.
  bool lockSprint = false;
  bool holdStill = false;
  bool crouched = false;

  bool isGrounded() const { return grounded_; }
  bool isSprinting() const { return sprinting_; }
  bool isMoving() const { return moveInput_ > 0.1f; }
  float speed() const { return speed_; }
  OrbitCamera* cam() const { return camera; }
  Animator* animator() const { return animator_; }

 private:
  vec3 slide(vec3 from, vec3 delta) const;
  bool probeGround(vec3 pos, float& groundY) const;

  const Component* overriding_ = nullptr;
  Animator* animator_ = nullptr;
  Rigidbody* body_ = nullptr;
  bool grounded_ = true;
  bool sprinting_ = false;
  float moveInput_ = 0;
  float speed_ = 0;
  float fallSpeed_ = 0;
  float lastYaw_ = 0;
  bool hasYaw_ = false;
};

}  // namespace tz::shooter
