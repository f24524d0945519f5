#pragma once
#include "engine/component.h"

namespace tz {

// A card shown on the first run only: it hides itself when an earlier run showed it.
// Its dismiss button is bound to the card's Destruct.
class FirstRunCard : public Component {
 public:
  static void describe(auto&) {}
  void create() override;
};

}  // namespace tz
