#pragma once
#include "engine/ui.h"

namespace tz {

// The stored window settings, stated to the window every frame; F11 and window resizes
// come back and are stored, so the setting and the window agree and the size is kept
// for the next start. Sits on an object that lives for the whole run.
class DisplaySettings : public WindowSettings {
 public:
  static void describe(auto&) {}
  void create() override;
  void update() override;

 private:
  void refresh();
};

}  // namespace tz
