#pragma once
#include <vector>

#include "engine/component.h"

namespace tz {

// Keeps `marker` active only while the level is in play: none of `panels` (victory,
// defeat, pause) is up. The marker carries the tag by which the scene asks for the
// on-screen controls and the captured mouse, so neither shows over a panel.
class InPlayMarker : public Component {
 public:
  static void describe(auto& b) {
    b.field("marker", &InPlayMarker::marker).field("panels", &InPlayMarker::panels);
  }
  GameObject* marker = nullptr;
  std::vector<GameObject*> panels;
  void create() override { update(); }
  void update() override;
};

}  // namespace tz
