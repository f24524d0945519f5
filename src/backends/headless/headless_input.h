#pragma once
#include <map>
#include <string>

#include "platform/input.h"

namespace tz {

// Input held by the script: axes keep their value until changed; the back key is
// down for exactly one frame.
class HeadlessInput : public Input {
 public:
  float axis(const std::string& name) const override;
  bool backPressed() const override { return backThisFrame_; }
  bool cameBack() const override { return backFromAway_; }
  float lookX() const override { return lookX_; }
  float lookY() const override { return lookY_; }
  bool scripted() const override { return true; }
  InputKind lastUsed() const override { return lastUsed_; }
  void setLastUsed(InputKind k) { lastUsed_ = k; }
  void setAxis(const std::string& name, float v) { axes_[name] = v; }
  void pressBack() { backNext_ = true; }
  // The app goes away and comes back before the next frame.
  void goAway() { awayNext_ = true; }
  void setLook(float x, float y) {
    lookX_ = x;
    lookY_ = y;
  }
  // Called at the start of each frame: moves queued presses into this frame.
  void beginFrame() {
    backThisFrame_ = backNext_;
    backNext_ = false;
    backFromAway_ = awayNext_;
    awayNext_ = false;
  }

 private:
  std::map<std::string, float> axes_;
  bool backNext_ = false, backThisFrame_ = false;
  bool awayNext_ = false, backFromAway_ = false;
  float lookX_ = 0, lookY_ = 0;
  InputKind lastUsed_ = InputKind::MouseKeys;
};

}  // namespace tz
