#pragma once
#include <string>

#include "platform/input.h"

namespace tz {

// The window's input with a seat for someone else (the bot): while an override is set,
// the game reads it instead of the devices.
class InputOverride : public Input {
 public:
  explicit InputOverride(Input& devices) : devices_(devices) {}
  void set(Input* by) { by_ = by; }
  Input* current() const { return by_; }

  float axis(const std::string& n) const override { return in().axis(n); }
  float axisRaw(const std::string& n) const override { return in().axisRaw(n); }
  // The back key stays with the devices, so a window can always be left.
  bool backPressed() const override { return devices_.backPressed(); }
  float lookX() const override { return in().lookX(); }
  float lookY() const override { return in().lookY(); }

 private:
  const Input& in() const { return by_ ? *by_ : devices_; }
  Input& devices_;
  Input* by_ = nullptr;
};

}  // namespace tz
