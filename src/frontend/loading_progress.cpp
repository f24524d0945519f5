/*
 * Drives one bar from two sources: frames counted here until a scene load is pending, then the
 * load's own progress. create picks the tip and calls update, so the first values are set at once.
 */
#include "frontend/loading_progress.h"

#include <algorithm>
#include <cmath>

#include "engine/registry.h"
#include "engine/scene_service.h"
#include "engine/ui.h"
#include "engine/world.h"
#include "state/selected_level.h"

namespace tz {

static Registrar<LoadingProgress> reg("LoadingProgress");

// Frame 50 of 101 gives 0.6 * 50 / 101, shown as 30%; a load at 0.5 gives 0.6 + 0.4 * 0.5, shown
// as 80%.
float LoadingProgress::fraction(int framesShown, int handOver, bool loading, double loadProgress) {
  if (loading) return kHandOverShare + (1 - kHandOverShare) * float(std::clamp(loadProgress, 0.0, 1.0));
  const float waited = handOver > 0 ? float(std::clamp(framesShown, 0, handOver)) / float(handOver) : 1.0f;
  return kHandOverShare * waited;
}

void LoadingProgress::create() {
  frames_ = 0;
  // The level decides the tip, so a replayed level shows the same one.
  if (tip && !tips.empty()) {
    // The double remainder keeps the index in range for negative levels: -1 with 4 tips gives 3.
    const int n = int(tips.size());
    tip->text = "TIP: " + tips[size_t(((SelectedLevel::value() % n) + n) % n)];
  }
  update();
}

void LoadingProgress::update() {
  SceneService& s = world().scenes();
  const float f = fraction(frames_++, handOverFrames, s.pending(), s.loadProgress());
  if (bar) {
    bar->minValue = 0;
    bar->maxValue = 1;
    bar->value = f;
  }
  if (label) label->text = "LOADING " + std::to_string(int(std::lround(f * 100))) + "%";
}

}  // namespace tz
