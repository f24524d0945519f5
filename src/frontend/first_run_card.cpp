#include "frontend/first_run_card.h"

#include "ads/ads_manager.h"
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
  // The medium rectangle would cover the card's left half; the menu shows it again
  // when it comes back to its main view.
  if (auto* a = AdsManager::Instance()) a->hideBannerMedium();
}

}  // namespace tz
