#pragma once
#include <algorithm>
#include <cmath>

#include "platform/ui_list.h"

// Pieces of the desktop input that need no device: axis smoothing and the on-screen
// touch controls' geometry.
namespace tz::desktop {

// Moves a digital axis towards its target at `rate` units a second; a reversal snaps
// to 0 first so a change of direction is immediate.
inline float smoothAxis(float current, float target, float dt, float rate = 3.0f) {
  if (target != 0 && current != 0 && (target > 0) != (current > 0)) current = 0;
  const float step = rate * std::max(dt, 0.0f);
  if (current < target) return std::min(current + step, target);
  return std::max(current - step, target);
}

// Analog sources (sticks) are used as they are; the larger of both wins.
inline float combineAxis(float smoothedDigital, float analog) {
  return std::fabs(analog) > std::fabs(smoothedDigital) ? analog : smoothedDigital;
}

inline float deadZone(float v, float dz = 0.2f) {
  if (std::fabs(v) < dz) return 0;
  return (v - std::copysign(dz, v)) / (1 - dz);
}

// Whether the on-screen stick and buttons are drawn: only where the scene asks for them
// (never over a panel), then as the window settings say, else while touch is the last
// device used (keys, mouse or a pad put them away) or the store asks for them always.
inline bool touchControlsShown(const UiList& ui, bool touchIsLast, bool alwaysTouch) {
  if (!ui.touchControls) return false;
  if (ui.hasWindowRequest) {
    if (ui.window.touch == WindowRequest::Touch::On) return true;
    if (ui.window.touch == WindowRequest::Touch::Off) return false;
  }
  return touchIsLast || alwaysTouch;
}

struct Circle {
  float x = 0, y = 0, r = 0;
  bool contains(float px, float py) const {
    float dx = px - x, dy = py - y;
    return dx * dx + dy * dy <= r * r;
  }
};

// On-screen controls for a w × h window (pixels, top-left origin): the virtual stick at
// the bottom left, aim and fire buttons at the bottom right, sized with the height. Picking
// up is the scene's own button, shown while a weapon can be picked up.
struct TouchLayout {
  Circle stick, fire, aim;
  float knob = 0;
  static TouchLayout forScreen(float w, float h) {
    const float s = uiScale(w, h);  // with the UI, so both fit a narrow screen
    TouchLayout l;
    l.stick = {170 * s, h - 170 * s, 115 * s};
    l.knob = 48 * s;
    l.fire = {w - 150 * s, h - 150 * s, 78 * s};
    l.aim = {w - 330 * s, h - 110 * s, 60 * s};
    return l;
  }
  // Stick deflection for a pointer at (px, py): x right, y up, inside the unit circle.
  void stickValue(float px, float py, float& ox, float& oy) const {
    float dx = (px - stick.x) / stick.r, dy = -(py - stick.y) / stick.r;
    float len = std::sqrt(dx * dx + dy * dy);
    if (len > 1) dx /= len, dy /= len;
    ox = dx;
    oy = dy;
  }
};

}  // namespace tz::desktop
