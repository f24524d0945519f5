#pragma once
#include "engine/component.h"
#include "engine/math.h"

namespace tz {

class Animator;
class UiElement;

// Keeps a screen element (an enemy's health slider) over a point of the world: its
// object's parent, raised by `height`. Hidden while the point is behind the camera,
// farther than `maxDistance`, or while a wall stands between the camera and the head.
class OverheadBar : public Component {
 public:
  static void describe(auto& b) {
    b.field("anchor", &OverheadBar::anchor)
        .field("height", &OverheadBar::height)
        .field("maxDistance", &OverheadBar::maxDistance)
        .field("wallMask", &OverheadBar::wallMask);
  }
  GameObject* anchor = nullptr;
  float height = 2.2f;
  float maxDistance = 60;
  int wallMask = ~0;  // layers that hide the bar; bodies that move never do
  void create() override;
  void lateUpdate() override;

 private:
  vec2 baseSize_{72, 9};
  UiElement* element_ = nullptr;
  GameObject* animatorOf_ = nullptr;
  Animator* anchorAnimator_ = nullptr;
  bool behindWall() const;
};

}  // namespace tz
