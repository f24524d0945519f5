#include "level/lockedenemy.h"

#include "engine/prefs.h"
#include "engine/registry.h"
#include "engine/world.h"
#include "state/keys.h"

namespace tz {
namespace {
Registrar<lockedenemy> reg("lockedenemy");
}

// Starts unlocked whatever the prefs held; the objects in lockedd are not touched until a toggle.
void lockedenemy::create() { world().prefs().set(keys::kTargetLocking, "targetunlocked"); }

void lockedenemy::update() {
  // One toggle a press: the control is a button, held down it does nothing more.
  const bool held = world().input().axisRaw("Lock") > 0.5f;
  if (held && !lockHeld_) {
    if (world().prefs().get(keys::kTargetLocking) == "targetlock")
      targetedUnlocked();
    else
      targetedLocked();
  }
  lockHeld_ = held;
}

void lockedenemy::show(size_t i, bool on) {
  if (i < locked.size() && alive(locked[i])) locked[i]->setActive(on);
}

void lockedenemy::targetedLocked() {
  world().prefs().set(keys::kTargetLocking, "targetlock");
  show(0, true);
  show(1, false);
}

void lockedenemy::targetedUnlocked() {
  world().prefs().set(keys::kTargetLocking, "targetunlocked");
  show(0, false);
  show(1, true);
}

}  // namespace tz
