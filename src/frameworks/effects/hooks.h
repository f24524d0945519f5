#pragma once
#include "engine/component.h"

namespace tz::effects {

// What a projectile launcher asks for a shake at the start of each shot, ahead of its
// flash, shell and projectile. The game's camera shake implements it, and the scene data
// points the launcher's `shaker` at that component (docs/frameworks.md).
class CameraShaker : public Component {
 public:
  virtual void shakeCamera() = 0;
};

}  // namespace tz::effects
