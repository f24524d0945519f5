#pragma once
#include <cstdint>

#include "engine/component.h"
#include "engine/math.h"

namespace tz {

class Animator;
class Camera;
class UiElement;
class World;

// Where a point in the camera's view space (+z forward) shows, as a centre-anchored UI
// offset in reference units.
vec2 overlayOffset(World& w, const Camera& cam, vec3 inView);

// Keeps a screen element (an enemy's health slider) over a point of the world: its
// object's parent, raised by `height`. Hidden while the point is behind the camera,
// farther than `maxDistance`, or while a wall stands between the camera and the head.
// The wall tests of all bars share a budget per frame: with more bars than the budget,
// each bar tests again every few frames, in turn, and keeps its last answer meanwhile.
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
  // Wall tests per frame shared by all bars of a world.
  static constexpr int kWallTestsPerFrame = 4;
  // Even with few bars, one bar is tested at most every this many frames.
  static constexpr int kMinWallTestPeriod = 4;

  void create() override;
  void lateUpdate() override;
  void onDestroy() override;

 private:
  vec2 baseSize_{72, 9};
  UiElement* element_ = nullptr;
  GameObject* animatorOf_ = nullptr;
  Animator* anchorAnimator_ = nullptr;
  int turn_ = -1;  // this bar's place in the round of wall tests; -1 before its creation step
  int64_t lastTest_ = INT64_MIN / 2;  // frame of the last wall test
  bool hidden_ = false;               // its answer
  bool behindWall(const Camera& cam) const;
};

}  // namespace tz
