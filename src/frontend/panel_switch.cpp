#include "frontend/panel_switch.h"

#include "ads/ads_manager.h"
#include "audio/bgsoundscript.h"
#include "engine/registry.h"

namespace tz {

static Registrar<PanelSwitch> reg("PanelSwitch");

namespace {
void click() {
  if (auto* s = Bgsoundscript::Instance()) s->clickSoundPlay();
}
}  // namespace

void PanelSwitch::open() {
  if (alive(returnTo)) returnTo->setActive(false);
  if (alive(panel)) panel->setActive(true);
  if (auto* a = AdsManager::Instance()) a->hideBannerMedium();
  click();
}

void PanelSwitch::close() {
  if (alive(panel)) panel->setActive(false);
  if (alive(returnTo)) returnTo->setActive(true);
  if (auto* a = AdsManager::Instance()) a->showBannerMedium();
  click();
}

}  // namespace tz
