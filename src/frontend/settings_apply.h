#pragma once
#include "engine/component.h"

namespace tz {

// Applies the stored view settings to its scene as they change: the field of view of
// the player's orbit camera (the aiming zoom keeps its own).
class SettingsApply : public Component {
 public:
  static void describe(auto&) {}
  void create() override;
  void update() override;

 private:
  void apply();
  float fov_ = -1;
};

}  // namespace tz
