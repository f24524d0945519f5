#include "level/enemy_tuning.h"

#include <algorithm>
#include <cmath>

#include "engine/registry.h"
#include "engine/world.h"
#include "frameworks/enemy_ai/ai_shooter.h"
#include "frameworks/enemy_ai/engagement.h"
#include "state/selected_level.h"

namespace tz {

static Registrar<EnemyTuning> reg("EnemyTuning");

float EnemyTuning::at(const std::vector<float>& values, int level, float fallback) const {
  const size_t n = std::min(values.size(), levels.size());
  if (n == 0) return fallback;
  const float x = float(level);
  if (x <= levels[0]) return values[0];
  for (size_t i = 1; i < n; ++i)
    if (x <= levels[i]) {
      const float span = levels[i] - levels[i - 1];
      const float t = span > 0 ? (x - levels[i - 1]) / span : 1.0f;
      return values[i - 1] + (values[i] - values[i - 1]) * t;
    }
  return values[n - 1];
}

void EnemyTuning::create() {
  const int level = SelectedLevel::value();
  // The enemies still asleep count too: they are woken with these values.
  for (ai::AIShooter* e : world().findComponents<ai::AIShooter>(true)) {
    e->aimTime = std::max(0.0f, at(aimTime, level, e->aimTime));
    e->alertTime = std::max(0.0f, at(alertTime, level, e->alertTime));
    e->spread = std::max(0.0f, at(spread, level, e->spread));
    e->spreadFar = std::max(0.0f, at(spreadFar, level, e->spreadFar));
    e->spreadMoving = std::max(0.0f, at(spreadMoving, level, e->spreadMoving));
    e->burstCount = std::max(1, int(std::lround(at(burstCount, level, float(e->burstCount)))));
    e->burstPause = std::max(0.0f, at(burstPause, level, e->burstPause));
  }
  ai::Engagement::of(world()).setLimit(int(std::lround(at(maxFiring, level, 0))));
}

}  // namespace tz
