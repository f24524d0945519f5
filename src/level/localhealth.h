#pragma once
#include "engine/component.h"

namespace tz {

class Slider;

// The player's health: shows the stored "curHealth" and handles the death once.
class localhealth : public Component {
 public:
  static void describe(auto& b) {
    b.field("healthBar", &localhealth::healthBar)
        .field("playerh", &localhealth::playerHealth)
        .field("playerCall", &localhealth::playerCall)
        .field("playerDeathRig", &localhealth::playerDeathRig)
        .field("onetimed", &localhealth::oneTimed)
        .op("DamagePlayer", &localhealth::damagePlayer);
  }
  Slider* healthBar = nullptr;
  GameObject* playerHealth = nullptr;  // the "playerhealth" object, whose transform this is
  GameObject* playerCall = nullptr;
  GameObject* playerDeathRig = nullptr;
  bool oneTimed = true;

  void create() override;
  void update() override;
  void damagePlayer();
};

}  // namespace tz
