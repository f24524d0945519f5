#pragma once
#include <vector>

#include "engine/component.h"

namespace tz {

class Button;

// The phone's back key (Escape on a desktop) presses the first of its buttons that a tap
// would press, innermost card first: in a level the settings card's BACK, then the pause
// card's RESUME, then the pause button. Coming back to the app after it was away (the
// window hidden or without focus) presses the pause button, so play never resumes
// unseen. Lives on an object that stays active while the cards come and go.
class BackKeyPress : public Component {
 public:
  static void describe(auto& b) {
    b.field("buttons", &BackKeyPress::buttons).field("onReturn", &BackKeyPress::onReturn);
  }
  std::vector<Button*> buttons;
  Button* onReturn = nullptr;
  void update() override;
};

}  // namespace tz
