#pragma once
#include "engine/animator.h"
#include "engine/component.h"

namespace tz {

// Walks a showpiece character in a circle: sets the controller's "Grounded" and
// velocity and swings the rig's foot bones, as a character controller would.
class WalkCycle : public Component {
 public:
  static void describe(auto& b) {
    b.field("speed", &WalkCycle::speed)
        .field("turnRate", &WalkCycle::turnRate)
        .field("stride", &WalkCycle::stride)
        .field("lift", &WalkCycle::lift);
  }
  float speed = 2.5f;   // units per second
  float turnRate = 30;  // degrees per second
  float stride = 1.2f;  // units per full cycle of both feet
  float lift = 0.35f;   // highest foot height in a swing
  static constexpr float kSwing = 0.75f;

  void create() override;
  void update() override;

 private:
  Animator* anim_ = nullptr;
  float phase_ = 0;  // 0..1 over one cycle
};

}  // namespace tz
