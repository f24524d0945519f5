#pragma once
#include "engine/component.h"

namespace tz {

class Camera;

// Target-lock facing: while the lock is on and a weapon is in hand, turns its object
// about the vertical axis towards the nearest enemy within 20 units, every physics step.
class vlookatenemy : public Component {
 public:
  static void describe(auto& b) {
    b.field("alignUp", &vlookatenemy::alignUp)
        .field("height", &vlookatenemy::height)
        .field("detachOnStart", &vlookatenemy::detachOnStart)
        .field("useSmothRotation", &vlookatenemy::useSmoothRotation)
        .field("justY", &vlookatenemy::justY)
        .field("cameraMain", &vlookatenemy::cameraMain)
        .field("dist", &vlookatenemy::dist);
  }
  static constexpr float kLockRange = 20;

  bool alignUp = false;
  float height = 1;
  bool detachOnStart = false;
  bool useSmoothRotation = true;
  GameObject* parent = nullptr;  // remembered at start when detaching
  bool justY = false;
  Camera* cameraMain = nullptr;
  float dist = 0;

  void create() override;
  void fixedUpdate() override;
};

}  // namespace tz
