#include "frontend/gui_managers.h"

#include "ads/ads_manager.h"
#include "audio/bgsoundscript.h"
#include "engine/prefs.h"
#include "engine/registry.h"
#include "engine/scene_service.h"
#include "engine/ui.h"
#include "engine/world.h"
#include "state/keys.h"
#include "state/scene_names.h"

namespace tz {

static Registrar<GuiManagers> regGuiManagers("GuiManagers");

namespace {

AdsManager* ads() { return AdsManager::Instance(); }

bool isWebAddress(const std::string& url) {
  return url.rfind("http://", 0) == 0 || url.rfind("https://", 0) == 0;
}

}  // namespace

GameObject* GuiManagers::panel(int i) const {
  if (i < 0 || i >= static_cast<int>(guiPanels.size())) return nullptr;
  GameObject* p = guiPanels[static_cast<size_t>(i)];
  return alive(p) ? p : nullptr;
}

bool GuiManagers::shown(int i) const {
  GameObject* p = panel(i);
  return p && p->activeSelf();
}

void GuiManagers::show(int i, bool on) const {
  if (GameObject* p = panel(i)) p->setActive(on);
}

// Turns the loading panel off too, so view(kLoading) would leave all four hidden; lvlSelection
// uses show for it instead.
void GuiManagers::view(int i) const {
  show(kMain, i == kMain);
  show(kLevel, i == kLevel);
  show(kExit, i == kExit);
  show(kLoading, false);
}

void GuiManagers::click() const {
  if (auto* s = Bgsoundscript::Instance()) s->clickSoundPlay();
}

void GuiManagers::create() {
  world().clock().setTimeScale(1);
  Prefs& p = world().prefs();
  p.set(keys::kChechStatus, 0);
  p.set(keys::kCarSelectedNow, 0);

  // The stored progress may exceed the buttons there are (or be negative): unlock what exists.
  if (alive(levelsPanel))
    for (size_t i = 0; i < levelsPanel->children().size() && static_cast<int64_t>(i) <= p.get(keys::kLevels0);
         ++i)
      if (auto* b = levelsPanel->child(i)->getComponentInChildren<Button>()) b->interactable = true;
  if (alive(levelLockedPanel))
    for (size_t i = 0;
         i < levelLockedPanel->children().size() && static_cast<int64_t>(i) <= p.get(keys::kLevels0); ++i)
      levelLockedPanel->child(i)->setActive(false);

  if (p.get(keys::kNxtCalled) == keys::kFlagOn) {
    view(kLevel);
    p.set(keys::kNxtCalled, 0);
    if (auto* a = ads()) a->showBannerTopLeft();
    if (auto* a = ads()) a->showBannerTopRight();
    if (auto* a = ads()) a->showBannerBottomRight();
    if (auto* a = ads()) a->showBannerBottomLeft();
    if (auto* a = ads()) a->hideBannerBottomCenter();
    if (auto* a = ads()) a->hideBannerTopCenter();
    if (auto* a = ads()) a->hideBannerMedium();
  } else {
    view(kMain);
    if (auto* a = ads()) a->showMenuBanners();
  }
}

void GuiManagers::update() {
  Prefs& p = world().prefs();
  // 2 mutes; 3 passes both tests, so the second one leaves the sound running.
  if (p.get(keys::kSound) > 1) {
    if (alive(soundOnButton)) soundOnButton->setActive(false);
    if (alive(soundOffButton)) soundOffButton->setActive(true);
    world().audio().setPaused(true);
  }
  if (p.get(keys::kSound) > 2) {
    if (alive(soundOnButton)) soundOnButton->setActive(true);
    if (alive(soundOffButton)) soundOffButton->setActive(false);
    world().audio().setPaused(false);
  }

  if (world().input().backPressed()) {
    if (shown(kMain)) {
      show(kMain, false);
      show(kExit, true);
    } else if (shown(kExit)) {
      show(kMain, true);
      show(kExit, false);
    }
  }
}

void GuiManagers::guiButtons(const std::string& btn) {
  if (btn == "Play") {
    view(kLevel);
    if (auto* a = ads()) a->hideBannerMedium();
    if (auto* a = ads()) a->showBannerBottomLeft();
  }
  if (btn == "Exit") view(kExit);
  if (btn == "Back") {
    view(kMain);
    if (auto* a = ads()) a->showBannerMedium();
    if (auto* a = ads()) a->hideBannerBottomLeft();
  }
  if (btn == "Yes") world().app().quit();
  if (btn == "No") view(kMain);
  click();
}

void GuiManagers::lvlSelection(int lvl) {
  click();
  lvlNumber = lvl;
  show(kLevel, false);
  show(kLoading, true);

  int a;
  if (lvl >= 1 && lvl <= 16) {
    a = lvl - 1;
  } else if (lvl >= 17 && lvl <= 30) {
    a = world().random().range(5, 10);
    enemiesRemain = a;
  } else {
    a = world().random().range(8, 15);
    enemiesRemain = a;
  }
  Prefs& p = world().prefs();
  p.set(keys::kEnemyCounterZs, a);
  p.set(keys::kEnemyCounterZ, p.get(keys::kEnemyCounterZs) + 1);

  startSequence(sceneLoad());
  startSequence(failedAds());
  if (auto* ad = ads()) ad->showBannerMedium();
  if (auto* ad = ads()) ad->hideBannerBottomLeft();
}

Sequence GuiManagers::sceneLoad() {
  for (int i = 0; i < 101; ++i) co_await nextFrame();
  world().scenes().loadInBackground(scenes::kGamePlay);
}

Sequence GuiManagers::failedAds() {
  for (int i = 0; i < 26; ++i) co_await nextFrame();
  if (auto* a = ads()) a->showKelmoTarvo();
}

void GuiManagers::openLinks(const std::string& btn) {
  // Settings are data: anything but a web address (file:, intents, scripts) stays closed.
  if (btn == "Rate" && isWebAddress(rateUrl)) world().app().openUrl(rateUrl);
  click();
}

void GuiManagers::soundOn() {
  if (alive(soundOnButton)) soundOnButton->setActive(false);
  if (alive(soundOffButton)) soundOffButton->setActive(true);
  world().audio().setPaused(true);
  world().prefs().set(keys::kSound, 2);
  click();
}

void GuiManagers::soundOff() {
  if (alive(soundOnButton)) soundOnButton->setActive(true);
  if (alive(soundOffButton)) soundOffButton->setActive(false);
  world().audio().setPaused(false);
  world().prefs().set(keys::kSound, 3);
  click();
}

void GuiManagers::backFromLevel() {
  view(kMain);
  if (auto* a = ads()) a->showBannerMedium();
  if (auto* a = ads()) a->hideBannerBottomLeft();
}

}  // namespace tz
