#pragma once
#include <string>
#include <vector>

#include "engine/component.h"
#include "platform/input.h"

namespace tz {

class Label;
class UiElement;
namespace shooter {
class InteractiveWeapon;
class ShootBehaviour;
}  // namespace shooter

// Level 1's walkthrough for a first play: one short prompt at a time, at the top of the
// screen, clear of the hero and the crosshair. Walk to the weapon (a marker over the
// nearest one from the start), pick it up, hold aim (it fires), then how many enemies
// are left. Gone for good after the first win, until SETTINGS switches it on again.
class Walkthrough : public Component {
 public:
  static void describe(auto& b) {
    b.field("prompt", &Walkthrough::prompt)
        .field("card", &Walkthrough::card)
        .field("marker", &Walkthrough::marker)
        .field("shooter", &Walkthrough::shooter)
        .field("pickHud", &Walkthrough::pickHud)
        .field("level", &Walkthrough::level)
        .field("after", &Walkthrough::after)
        .field("walk", &Walkthrough::walk)
        .field("pickKeys", &Walkthrough::pickKeys)
        .field("pickTouch", &Walkthrough::pickTouch)
        .field("pickPad", &Walkthrough::pickPad)
        .field("aimKeys", &Walkthrough::aimKeys)
        .field("aimTouch", &Walkthrough::aimTouch)
        .field("aimPad", &Walkthrough::aimPad)
        .field("enemiesLeft", &Walkthrough::enemiesLeft)
        .field("enemiesFor", &Walkthrough::enemiesFor);
  }
  Label* prompt = nullptr;
  UiElement* card = nullptr;    // the prompt's backdrop, shown with it
  UiElement* marker = nullptr;  // moved over the weapon to walk to
  shooter::ShootBehaviour* shooter = nullptr;
  GameObject* pickHud = nullptr;  // shown while a weapon is in reach
  int level = 1;
  GameObject* after = nullptr;  // the prompts wait until it is gone (the briefing card)
  std::string walk, pickKeys, pickTouch, pickPad, aimKeys, aimTouch, aimPad;
  std::string enemiesLeft;  // followed by the count
  float enemiesFor = 6;     // game seconds the count shows

  enum class Step { Off, Walk, Pick, Aim, Enemies, Done };
  Step step() const { return step_; }

  void create() override;
  void update() override;

 private:
  void show(Step s, const std::string& text);
  void placeMarker();
  const std::string& forDevice(const std::string& keys, const std::string& touch,
                               const std::string& pad) const;

  Step step_ = Step::Off;
  std::vector<shooter::InteractiveWeapon*> weapons_;
  int shotsAtArm_ = 0;
  int shownCount_ = -1;
  double enemiesAt_ = 0;
  std::string countText_;  // enemiesLeft and the count, written in place (no allocation mid-fight)
};

}  // namespace tz
