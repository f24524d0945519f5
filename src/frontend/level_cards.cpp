#include "frontend/level_cards.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "engine/prefs.h"
#include "engine/registry.h"
#include "engine/ui.h"
#include "engine/world.h"
#include "state/keys.h"
#include "state/selected_level.h"

namespace tz {

static Registrar<VictoryScore> regVictory("VictoryScore");
static Registrar<BriefingText> regBriefing("BriefingText");
static Registrar<PlayHud> regTouch("PlayHud");

void VictoryScore::create() {
  start_ = world().prefs().get(keys::kCompletedScore);
  // The line is written on the frame the level is won: its room is made now.
  if (label) label->text.reserve(48);
}

void VictoryScore::update() {
  const int now = world().prefs().get(keys::kCompletedScore);
  if (!label || now == shown_) return;
  shown_ = now;
  char line[48];
  std::snprintf(line, sizeof line, "SCORE +%d   TOTAL %d", std::max(0, now - start_), now);
  label->text.assign(line);
}

void BriefingText::create() {
  const int targets = world().prefs().get(keys::kEnemyCounterZ);
  // A level opened without the menu (a test, a direct load) has no number.
  const int level = SelectedLevel::value();
  if (title) title->text = level > 0 ? "LEVEL " + std::to_string(level) : "MISSION BRIEFING";
  if (body)
    body->text = "Eliminate " + std::to_string(targets) + (targets == 1 ? " target." : " targets.") +
                 " Stay in cover when you reload.";
}

void PlayHud::update() {
  const bool covered =
      std::any_of(cards.begin(), cards.end(), [](GameObject* c) { return alive(c) && c->activeSelf(); });
  auto show = [](GameObject* o, bool on) {
    if (alive(o) && o->activeSelf() != on) o->setActive(on);
  };
  for (GameObject* h : huds) show(h, !covered);
  if (covered) show(briefing, false);
}

}  // namespace tz
