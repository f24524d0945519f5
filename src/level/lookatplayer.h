#pragma once
#include "engine/component.h"

namespace tz {

// Turns its object to face the player whenever the player is within 60 units.
class lookatplayer : public Component {
 public:
  static void describe(auto& b) { b.field("target", &lookatplayer::target); }
  static constexpr float kRange = 60;
  GameObject* target = nullptr;

  void create() override;
  void update() override;
};

}  // namespace tz
