#pragma once
#include "engine/component.h"

namespace tz {

class Slider;

// The player's health: shows the stored "curHealth" and handles the death once.
class localhealth : public Component {
 public:
  static void describe(auto& b) {
    b.field("healthBar", &localhealth::healthBar)
        .field("playerh", &localhealth::playerh)
        .field("playerCall", &localhealth::playerCall)
        .field("playerDeathRig", &localhealth::playerDeathRig)
        .field("onetimed", &localhealth::onetimed)
        .op("DamagePlayer", &localhealth::DamagePlayer);
  }
  Slider* healthBar = nullptr;
  GameObject* playerh = nullptr;  // the "playerhealth" object, whose transform this is
  GameObject* playerCall = nullptr;
  GameObject* playerDeathRig = nullptr;
  bool onetimed = true;

  void create() override;
  void update() override;
  void DamagePlayer();
};

}  // namespace tz
