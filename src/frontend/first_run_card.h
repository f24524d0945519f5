#pragma once
#include <string_view>

#include "engine/component.h"
#include "platform/input.h"

namespace tz {

class Label;

// A card shown on the first run only: it hides itself when an earlier run showed it.
// Its dismiss button is bound to the card's Destruct. `controls` names the controls of
// the device the player last used, and changes with it.
class FirstRunCard : public Component {
 public:
  static void describe(auto& b) { b.field("controls", &FirstRunCard::controls); }
  Label* controls = nullptr;

  void create() override;
  void update() override;

  static std::string_view controlsText(InputKind kind);

 private:
  InputKind shown_ = InputKind::MouseKeys;
  bool written_ = false;
};

}  // namespace tz
