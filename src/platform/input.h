#pragma once
#include <cstdint>
#include <string>

namespace tz {

// The kind of device the player last used, so hints can name the right controls.
enum class InputKind : uint8_t { MouseKeys, Touch, Pad };

// One of three things by device kind: keyboard and mouse, touch, pad.
template <class T>
const T& byDevice(InputKind kind, const T& keys, const T& touch, const T& pad) {
  return kind == InputKind::Touch ? touch : kind == InputKind::Pad ? pad : keys;
}

// Named axes ("Horizontal", "Vertical", "Fire1", "Aim", "Pick", ...) and the back key.
// Axis values are already smoothed where the backend smooths them.
class Input {
 public:
  virtual ~Input() = default;
  virtual float axis(const std::string& name) const = 0;
  // True during the one frame in which the back key went down.
  virtual bool backPressed() const = 0;
  // True during the first frame after the app was away (hidden, or without focus).
  virtual bool cameBack() const { return false; }
  // A raw (unsmoothed) value, for controls that are buttons.
  virtual float axisRaw(const std::string& name) const { return axis(name); }
  // Camera look delta of this frame in degrees (mouse, touch drag, right stick).
  virtual float lookX() const { return 0; }
  virtual float lookY() const { return 0; }
  // True when a script, not a person, drives the input (headless runs).
  virtual bool scripted() const { return false; }
  virtual InputKind lastUsed() const { return InputKind::MouseKeys; }
};

}  // namespace tz
