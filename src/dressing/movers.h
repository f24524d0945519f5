#pragma once
#include "engine/component.h"
#include "engine/run_static.h"

namespace tz {

// Moves its object in the screen plane with the directional input; z is pinned to 0.
class CatMove : public Component {
 public:
  static void describe(auto& b) {
    b.field("dirX", &CatMove::dirX).field("dirY", &CatMove::dirY).field("movespeed", &CatMove::moveSpeed);
  }
  float dirX = 0;
  float dirY = 0;
  float moveSpeed = 5;  // units per second at full input
  void update() override;
};

// Drives its object forward along a short track and holds it at the ends.
class liftmove : public Component {
 public:
  static void describe(auto&) {}
  static constexpr float kTrackStart = -2.93f;
  static constexpr float kTrackEnd = 0.02f;
  void update() override;
};

// Orbits its object (a camera) around Target by a fixed angle per frame.
class Cameramove : public Component {
 public:
  static void describe(auto& b) {
    b.field("Target", &Cameramove::target)
        .field("rotationangle", &Cameramove::rotationAngle)
        .field("cameraangle", &Cameramove::cameraAngle);
  }
  GameObject* target = nullptr;
  float rotationAngle = 0.5f;  // degrees per frame, deliberately not time-scaled
  float cameraAngle = 0;
  // Set once any orbit has counted to 360; kept for the run.
  static RunStatic<bool> cameraAt360;
  void update() override;
};

}  // namespace tz
