#pragma once
#include "engine/world.h"

namespace tz {

// Keeps the device's mixer on the player's settings (master over the music, effects,
// ambience and interface buses) and holds the music while the level is paused. Made by
// the game at start and by every audio component, so a test world has one too.
class Mixer : public System {
 public:
  static constexpr SystemSlot kSlot = SystemSlot::Audio;
  explicit Mixer(World& w) : w_(w) { apply(); }
  void afterFrame() override { apply(); }

 private:
  void apply();
  World& w_;
};

}  // namespace tz
