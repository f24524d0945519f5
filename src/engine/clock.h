#pragma once
#include <cstdint>

namespace tz {

// Game time: real frame time × time scale. Physics steps are fixed.
class Clock {
 public:
  static constexpr double kFixedStep = 0.02;
  double timeScale() const { return scale_; }
  void setTimeScale(double s) { scale_ = s < 0 ? 0 : s; }
  // Held: game time stands as at time scale 0, but the scale stays the pause button's.
  // Frame counts go on (docs/frame.md, "Held frames").
  void setHeld(bool on) { held_ = on; }
  bool held() const { return held_; }
  // The scale game time runs at this frame: 0 while held.
  double effectiveScale() const { return held_ ? 0 : scale_; }
  double deltaTime() const { return delta_; }  // game seconds of this frame
  double unscaledDeltaTime() const { return realDelta_; }
  double fixedDeltaTime() const { return kFixedStep; }
  double gameTime() const { return gameTime_; }
  double realTime() const { return realTime_; }
  int64_t frame() const { return frame_; }

  // Called by the frame loop at the start of each frame.
  void advance(double realDt) {
    ++frame_;
    realDelta_ = realDt;
    delta_ = realDt * effectiveScale();
    gameTime_ += delta_;
    realTime_ += realDt;
  }

 private:
  double scale_ = 1;
  bool held_ = false;
  double delta_ = 0, realDelta_ = 0;
  double gameTime_ = 0, realTime_ = 0;
  int64_t frame_ = 0;
};

}  // namespace tz
