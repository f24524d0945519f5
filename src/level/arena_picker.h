#pragma once
#include <string>
#include <vector>

#include "engine/component.h"

namespace tz {

class AudioSource;

// Dresses the one level scene for the level being played: creates the arena the level
// number picks (layout, cover, props), moves the scene's spawn points, enemies and
// weapons onto it, sets its light, gives each enemy its kind, hands the navigation its
// baked mesh and starts the arena's ambience. It must come first in the scene, so that
// everything created after it finds the arena in place.
class ArenaPicker : public Component {
 public:
  static void describe(auto& b) {
    b.field("enemies", &ArenaPicker::enemies)
        .field("playerSpawns", &ArenaPicker::playerSpawns)
        .field("weapons", &ArenaPicker::weapons)
        .field("ambience", &ArenaPicker::ambience);
  }
  std::vector<GameObject*> enemies;       // by slot
  std::vector<GameObject*> playerSpawns;  // the player spawner's points
  std::vector<GameObject*> weapons;       // the pick-ups lying about
  AudioSource* ambience = nullptr;

  void create() override;

  const std::string& arenaName() const { return arena_; }
  const std::string& lightName() const { return light_; }
  // Objects or components the arena's or light's data named and the scene lacks.
  const std::vector<std::string>& missing() const { return missing_; }

 private:
  std::string arena_, light_;
  std::vector<std::string> missing_;
};

}  // namespace tz
