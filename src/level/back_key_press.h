#pragma once
#include "engine/component.h"

namespace tz {

class Button;

// The back key (Escape on a desktop) presses a button of the scene, as a tap on it would:
// in a level, the pause button. Nothing happens while the button's object is hidden or
// the button not interactable.
class BackKeyPress : public Component {
 public:
  static void describe(auto& b) { b.field("button", &BackKeyPress::button); }
  Button* button = nullptr;
  void update() override;
};

}  // namespace tz
