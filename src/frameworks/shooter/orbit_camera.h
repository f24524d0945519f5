#pragma once
#include "engine/component.h"

namespace tz {
class Camera;
}

namespace tz::shooter {

// Third-person orbit camera: follows the player about a pivot, turned by the look input,
// eases towards target offsets (aiming zooms in over the shoulder), keeps out of walls
// with a ray from the pivot, and can swap shoulders.
class OrbitCamera : public Component {
 public:
  static void describe(auto& b) {
    b.field("player", &OrbitCamera::player)
        .field("pivotOffset", &OrbitCamera::pivotOffset)
        .field("camOffset", &OrbitCamera::camOffset)
        .field("smooth", &OrbitCamera::smooth)
        .field("horizontalAimingSpeed", &OrbitCamera::horizontalAimingSpeed)
        .field("verticalAimingSpeed", &OrbitCamera::verticalAimingSpeed)
        .field("maxVerticalAngle", &OrbitCamera::maxVerticalAngle)
        .field("minVerticalAngle", &OrbitCamera::minVerticalAngle)
        .field("fieldOfView", &OrbitCamera::fieldOfView)
        .op("swapShoulder", &OrbitCamera::swapShoulder);
  }
  GameObject* player = nullptr;  // the object tagged "Player" when not set
  vec3 pivotOffset{0, 1.6f, 0};
  vec3 camOffset{0.7f, 0.25f, -2.8f};  // x: to the side, clear of the figure
  float smooth = 10;
  float horizontalAimingSpeed = 1;  // × the look input's degrees
  float verticalAimingSpeed = 1;
  float maxVerticalAngle = 30;
  float minVerticalAngle = -60;
  float fieldOfView = 60;

  void create() override;
  void lateUpdate() override;

  // pitchSwing: how much of the pitch swings the camera about the pivot (1, an orbit) rather
  // than only tilting it where it stands (0).
  void setTargetOffsets(vec3 newPivotOffset, vec3 newCamOffset, float pitchSwing = 1);
  void resetTargetOffsets();
  void setMaxVerticalAngle(float angle) { targetMaxVerticalAngle_ = angle; }
  void resetMaxVerticalAngle() { targetMaxVerticalAngle_ = maxVerticalAngle; }
  void setFov(float fov) { targetFov_ = fov; }
  void resetFov() { targetFov_ = fieldOfView; }
  void bounceVertical(float degrees) { recoil_ += degrees; }
  void swapShoulder() { shoulder_ = -shoulder_; }

  float angleH() const { return angleH_; }
  float angleV() const { return angleV_; }
  void setAngles(float h, float v);
  // Turns the orbit so the screen centre lies on the point (the camera moves as it turns,
  // so the angles are refined a few times); transitions in progress are finished first.
  void aimAt(vec3 point);
  bool hasAimOffsets() const { return targetCam_ != camOffset; }
  float targetMaxVerticalAngle() const { return targetMaxVerticalAngle_; }
  vec3 targetPivotOffset() const { return targetPivot_; }
  vec3 targetCamOffset() const { return targetCam_; }
  float shoulder() const { return shoulder_; }
  // Where the camera sits for the current angles and offsets, walls considered.
  void place();
  // Where it would sit for these angles and offsets, walls considered; moves nothing.
  vec3 lensAt(float h, float v, vec3 pivot, vec3 cam, float pitchSwing = 1);

 private:
  GameObject* target();
  float targetMaxVerticalAngle_ = 30;
  float targetFov_ = 60;
  vec3 targetPivot_{0}, targetCam_{0};
  vec3 smoothPivot_{0}, smoothCam_{0};
  float targetSwing_ = 1, smoothSwing_ = 1;
  float angleH_ = 0, angleV_ = 0;
  float recoil_ = 0;
  float shoulder_ = 1;
  Camera* camera_ = nullptr;
};

// Object's aim point: the middle of its collider, else its position.
vec3 aimPointOf(const GameObject& o);

}  // namespace tz::shooter
