#pragma once
#include <string>

#include "engine/component.h"
#include "platform/input.h"

namespace tz {

class Label;

// A label that names the controls of the device the player last used (keyboard and
// mouse, touch, pad) and changes with it; on-screen controls switched on for good count
// as touch. `label` is the label on the same object when the scene sets none. With
// `showFor` above 0 the line goes after that many game seconds and comes back for as long
// when the device changes, so it does not sit over the play view. With `after` set the
// line waits until that object (the level's briefing card) is gone.
class ControlsHint : public Component {
 public:
  static void describe(auto& b) {
    b.field("label", &ControlsHint::label)
        .field("keys", &ControlsHint::keys)
        .field("touch", &ControlsHint::touch)
        .field("pad", &ControlsHint::pad)
        .field("showFor", &ControlsHint::showFor)
        .field("after", &ControlsHint::after);
  }
  Label* label = nullptr;
  std::string keys, touch, pad;
  float showFor = 0;
  GameObject* after = nullptr;

  void create() override;
  void update() override;

  const std::string& textFor(InputKind kind) const;

 private:
  InputKind shown_ = InputKind::MouseKeys;
  bool written_ = false;
  double shownAt_ = 0;
};

}  // namespace tz
