#include "level/allenemies.h"

#include <string>

#include "ads/ads_manager.h"
#include "audio/bgsoundscript.h"
#include "engine/prefs.h"
#include "engine/registry.h"
#include "engine/saturating.h"
#include "engine/scene_service.h"
#include "engine/ui.h"
#include "engine/world.h"
#include "state/keys.h"
#include "state/scene_names.h"
#include "state/selected_level.h"

namespace tz {

static Registrar<allenemies> reg("allenemies");

void allenemies::create() {
  Prefs& p = world().prefs();
  p.set(keys::kDeadZone, 0);
  remainingTotal = true;
  hideAdsCall();
  wake(p.get(keys::kEnemyCounterZs));
  const int s = p.get(keys::kSound);
  if (s > 1) world().audio().setPaused(true);
  if (s > 2) world().audio().setPaused(false);
  arrangeBanners();
}

void allenemies::wake(int last) {
  if (last < 0 || last > 15) return;
  const size_t want = size_t(last) + 1;
  if (selectedEnemies.size() < want)
    world().app().warn("scene data error: " + gameObject().path() + " allenemies.selecttedenemies has " +
                       std::to_string(selectedEnemies.size()) + " entries, the level wakes " +
                       std::to_string(want));
  for (size_t i = 0; i < want && i < selectedEnemies.size(); ++i)
    if (alive(selectedEnemies[i])) selectedEnemies[i]->setActive(true);
}

void allenemies::update() {
  Prefs& p = world().prefs();
  const int left = p.get(keys::kEnemyCounterZ);
  if (totalEnemy) totalEnemy->text = "Target : " + std::to_string(left);
  if (left == 0 && remainingTotal) {
    remainingTotal = false;
    const int level = SelectedLevel::value();
    if (level >= p.get(keys::kLevels0)) {
      p.set(keys::kLevels0, level);
      p.set(keys::kCompletedScore, addSaturated(p.get(keys::kCompletedScore), 5));
    }
    if (auto* snd = Bgsoundscript::Instance()) snd->completedSoundPlayed();
    showCompleteLater();
    adsCall();
  }
  if (p.get(keys::kDeadZone) == keys::kFlagOn && remainingTotal) {
    showPanels(false, true, false);
    remainingTotal = false;
    if (auto* snd = Bgsoundscript::Instance()) snd->failedSoundPlayed();
    showFailedLater();
    adsCall();
  }
}

void allenemies::showPanels(bool complete, bool failed, bool pause) {
  if (alive(completePanel)) completePanel->setActive(complete);
  if (alive(failedPanel)) failedPanel->setActive(failed);
  if (alive(pausepanel)) pausepanel->setActive(pause);
}

void allenemies::arrangeBanners() {
  AdsManager* ads = AdsManager::Instance();
  if (!ads) return;
  ads->hideBannerBottomCenter();
  ads->hideBannerBottomLeft();
  ads->hideBannerBottomRight();
  ads->hideBannerTopCenter();
  ads->hideBannerMedium();
  ads->hideBannerTopLeft();
  ads->showBannerTopRight();
}

void allenemies::interstitialAndMenuBanners() {
  AdsManager* ads = AdsManager::Instance();
  if (!ads) return;
  ads->showKelmoTarvo();
  ads->showMenuBanners();
}

// Counts frames with zero-second waits, so it also counts while the clock is stopped.
Sequence allenemies::afterFrames(int limit, void (allenemies::*action)()) {
  int counter = 0;
  for (;;) {
    co_await nextFrame();
    // The action runs one frame past the limit: with 5, on the sixth.
    if (++counter > limit) {
      (this->*action)();
      co_return;
    }
  }
}

void allenemies::hideAdsCall() { startSequence(afterFrames(5, &allenemies::arrangeBanners)); }
void allenemies::adsCallPaused() { startSequence(afterFrames(10, &allenemies::interstitialAndMenuBanners)); }
void allenemies::showCompleteLater() { startSequence(afterFrames(25, &allenemies::showComplete)); }
void allenemies::showFailedLater() { startSequence(afterFrames(25, &allenemies::showFailed)); }
void allenemies::adsCall() { startSequence(afterFrames(40, &allenemies::interstitialAndMenuBanners)); }

void allenemies::paused() {
  showPanels(false, false, true);
  adsCallPaused();
  world().clock().setTimeScale(0);
}

void allenemies::resume() {
  world().clock().setTimeScale(1);
  showPanels(false, false, false);
  hideAdsCall();
}

void allenemies::next() {
  world().clock().setTimeScale(1);
  // Both next and mainmenu load the same scene; this flag is what tells them apart.
  world().prefs().set(keys::kNxtCalled, keys::kFlagOn);
  world().scenes().loadInBackground(scenes::kMainMenuFinal);
}

void allenemies::restart() {
  world().clock().setTimeScale(1);
  world().scenes().reloadCurrent();
}

void allenemies::mainMenu() {
  world().clock().setTimeScale(1);
  world().scenes().loadInBackground(scenes::kMainMenuFinal);
}

void allenemies::skip() {
  world().clock().setTimeScale(1);
  if (AdsManager* ads = AdsManager::Instance()) ads->showRewardBasedVideo();
}

}  // namespace tz
