#include "frontend/leaderboard_screen.h"

#include "engine/prefs.h"
#include "engine/registry.h"
#include "engine/world.h"
#include "frontend/leaderboard.h"
#include "state/keys.h"

namespace tz {

static Registrar<LeaderboardScreen> reg("LeaderboardScreen");

void LeaderboardScreen::update() {
  const bool on =
      world().prefs().get(keys::kGameOver) == keys::kFlagOn && board && board->gs != gameState::waiting;
  if (on && alive(backdrop) && !backdrop->activeSelf()) backdrop->setActive(true);
  if (on == on_) return;
  on_ = on;
  if (on) {
    for (GameObject* o : cover)
      if (alive(o) && o->activeSelf()) {
        o->setActive(false);
        hidden_.push_back(o);
      }
  } else {
    // Only what this screen put away comes back; a panel that a button hid stays hidden.
    for (GameObject* o : hidden_)
      if (alive(o)) o->setActive(true);
    hidden_.clear();
  }
}

}  // namespace tz
