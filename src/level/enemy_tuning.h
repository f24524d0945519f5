#pragma once
#include <vector>

#include "engine/component.h"

namespace tz {

// How hard the enemies fight, by the selected level: each list holds one value for each
// entry of `levels`, and a level between two entries takes the value between them (the
// first and last hold outside). An empty list leaves the enemies' own value. Applied to
// every AIShooter of the scene when the level starts; the counts of enemies, the damage
// of a hit and the health stay the level rules' (docs/difficulty.md has each value).
class EnemyTuning : public Component {
 public:
  static void describe(auto& b) {
    b.field("levels", &EnemyTuning::levels)
        .field("aimTime", &EnemyTuning::aimTime)
        .field("alertTime", &EnemyTuning::alertTime)
        .field("spread", &EnemyTuning::spread)
        .field("spreadFar", &EnemyTuning::spreadFar)
        .field("spreadMoving", &EnemyTuning::spreadMoving)
        .field("burstCount", &EnemyTuning::burstCount)
        .field("burstPause", &EnemyTuning::burstPause)
        .field("maxFiring", &EnemyTuning::maxFiring);
  }
  std::vector<float> levels;
  std::vector<float> aimTime, alertTime, spread, spreadFar, spreadMoving, burstCount, burstPause, maxFiring;

  void create() override;
  // The value of a list at a level; `fallback` when the list is empty.
  float at(const std::vector<float>& values, int level, float fallback) const;
};

}  // namespace tz
