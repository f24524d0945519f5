#pragma once
#include <vector>

#include "engine/assets.h"
#include "engine/component.h"

namespace tz {

// Dresses the own soldier in the stored skin choice when it is created, so the player in
// a level wears the skin the skin screen showed. Only reads the choice; a value outside
// the sets leaves the model's own uniform.
class WearSkin : public Component {
 public:
  static void describe(auto& b) { b.field("skins", &WearSkin::skins); }
  std::vector<const Texture*> skins;
  void create() override;
};

}  // namespace tz
