#pragma once
#include <string>
#include <vector>

#include "engine/component.h"

namespace tz {

class Label;
class Slider;

// The loading panel's bar and tip. The wait has two parts: the hand-over frames before
// the menu asks for the level (101 in the main menu), then the scene service's
// background load, whose reported progress fills the last part of the bar.
class LoadingProgress : public Component {
 public:
  static void describe(auto& b) {
    b.field("bar", &LoadingProgress::bar)
        .field("label", &LoadingProgress::label)
        .field("tip", &LoadingProgress::tip)
        .field("tips", &LoadingProgress::tips)
        .field("handOverFrames", &LoadingProgress::handOverFrames);
  }
  Slider* bar = nullptr;
  Label* label = nullptr;
  Label* tip = nullptr;
  std::vector<std::string> tips;
  int handOverFrames = 101;

  // The bar's share of the hand-over; the load fills the rest.
  static constexpr float kHandOverShare = 0.6f;
  static float fraction(int framesShown, int handOverFrames, bool loading, double loadProgress);

  void create() override;
  void update() override;

 private:
  int frames_ = 0;
};

}  // namespace tz
