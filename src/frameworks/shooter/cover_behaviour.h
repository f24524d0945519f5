#pragma once
#include <string>

#include "engine/component.h"
#include "frameworks/shooter/controls.h"

namespace tz::shooter {

class PlayerMotor;
class AimBehaviour;

// Cover: with a wall right in front, the cover control puts the player in cover,
// crouched behind a low wall or standing behind a high one; moving away leaves it.
// Aiming from low cover rises over the wall. Also a plain crouch toggle.
class CoverBehaviour : public Component {
 public:
  static void describe(auto& b) {
    b.field("coverButton", &CoverBehaviour::coverButton)
        .field("crouchButton", &CoverBehaviour::crouchButton)
        .field("reach", &CoverBehaviour::reach)
        .field("lowHeight", &CoverBehaviour::lowHeight)
        .field("highHeight", &CoverBehaviour::highHeight)
        .op("ToggleCover", &CoverBehaviour::toggleCover);
  }
  std::string coverButton = "Cover";
  std::string crouchButton = "Crouch";
  float reach = 0.9f;
  float lowHeight = 0.55f;  // a wall hit here is cover
  float highHeight = 1.5f;  // and hit here too, cover to stand behind

  void create() override;
  void update() override;
  void toggleCover();

  bool inCover() const { return inCover_; }
  bool crouching() const { return crouch_; }
  // What is in front: 0 nothing, 1 a low wall, 2 a high wall.
  int probe(vec3& wallNormal) const;

 private:
  PlayerMotor* motor_ = nullptr;
  AimBehaviour* aim_ = nullptr;
  PressEdge coverEdge_, crouchEdge_;
  bool inCover_ = false, lowCover_ = false, crouchToggle_ = false, crouch_ = false;
  vec3 wallNormal_{0};
};

}  // namespace tz::shooter
