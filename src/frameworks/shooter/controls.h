#pragma once
#include <string>

#include "engine/world.h"

namespace tz::shooter {

// Reads the player's controls. The touch controls (stick, aim, fire and pick buttons)
// reach the same named axes as keys and pads, so one reading serves both.
struct Controls {
  static float axis(World& w, const std::string& name) { return w.input().axis(name); }
  static bool held(World& w, const std::string& name) { return w.input().axisRaw(name) != 0; }
};

// A button read as presses: true in the frame its axis leaves 0.
class PressEdge {
 public:
  bool update(bool down) {
    bool pressed = down && !was_;
    was_ = down;
    return pressed;
  }
  bool down() const { return was_; }

 private:
  bool was_ = false;
};

// Rays of the shot, the camera and the feet skip this layer.
inline constexpr int kIgnoreRaycastLayer = 2;
inline constexpr uint32_t kDefaultShotMask = ~(1u << kIgnoreRaycastLayer);

}  // namespace tz::shooter
