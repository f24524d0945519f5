#include "frontend/first_run_card.h"

#include "engine/prefs.h"
#include "engine/registry.h"
#include "engine/world.h"
#include "state/platform_keys.h"

namespace tz {

static Registrar<FirstRunCard> reg("FirstRunCard");

void FirstRunCard::create() {
  Prefs& p = world().prefs();
  if (p.get(platform_keys::kFirstRunSeen) == 1) {
    gameObject().setActive(false);
    return;
  }
  p.set(platform_keys::kFirstRunSeen, 1);
}

}  // namespace tz
