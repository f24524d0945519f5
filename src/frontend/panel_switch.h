#pragma once
#include "engine/component.h"

namespace tz {

// Opens a panel in place of another (settings, more games) and back. The medium
// rectangle would cover the panel's left part, so it is hidden while the panel shows.
class PanelSwitch : public Component {
 public:
  static void describe(auto& b) {
    b.field("panel", &PanelSwitch::panel)
        .field("returnTo", &PanelSwitch::returnTo)
        .op("open", &PanelSwitch::open)
        .op("close", &PanelSwitch::close);
  }
  GameObject* panel = nullptr;
  GameObject* returnTo = nullptr;

  void open();
  void close();
};

}  // namespace tz
