/*
 * Runs a level by polling stored values every frame: an enemy counter of 0 wins it, the dead-zone
 * flag loses it, and `remainingtotal` lets only the first of the two act. The outcome plays its
 * sound at once, while ads and the delayed panel calls come from sequences that count frames. The
 * button methods switch panels or scenes and stop or restart the clock.
 */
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
  // A flag left on by an earlier attempt would lose the level in its first update.
  p.set(keys::kDeadZone, 0);
  remainingtotal = true;
  hideadscall();
  wake(p.get(keys::kEnemyCounterZs));
  const int s = p.get(keys::kSound);
  // A stored 2 pauses the audio; 3 pauses and then resumes it, so it ends up playing; 0 or 1
  // change nothing.
  if (s > 1) world().audio().setPaused(true);
  if (s > 2) world().audio().setPaused(false);
  arrangeBanners();
}

void allenemies::wake(int last) {
  // `last` is an index, not a count: 3 wakes entries 0 to 3, four enemies. A list that is too
  // short is reported, then woken as far as it goes.
  if (last < 0 || last > 15) return;
  const size_t want = size_t(last) + 1;
  if (selecttedenemies.size() < want)
    world().app().warn("scene data error: " + gameObject().path() + " allenemies.selecttedenemies has " +
                      std::to_string(selecttedenemies.size()) + " entries, the level wakes " +
                      std::to_string(want));
  for (size_t i = 0; i < want && i < selecttedenemies.size(); ++i)
    if (alive(selecttedenemies[i])) selecttedenemies[i]->setActive(true);
}

void allenemies::update() {
  Prefs& p = world().prefs();
  const int left = p.get(keys::kEnemyCounterZ);
  if (totalenemy) totalenemy->text = "Target : " + std::to_string(left);
  if (left == 0 && remainingtotal) {
    remainingtotal = false;
    const int level = SelectedLevel::value();
    // With 3 stored, finishing level 3 or 4 stores that level and adds 5 to the score; finishing
    // level 2 changes neither.
    if (level >= p.get(keys::kLevels0)) {
      p.set(keys::kLevels0, level);
      p.set(keys::kCompletedScore, addSaturated(p.get(keys::kCompletedScore), 5));
    }
    if (auto* snd = Bgsoundscript::Instance()) snd->completedsoundplayed();
    completepanelzz();
    adscall();
  }
  // The win is tested first, so if both happen in one frame the level counts as won.
  if (p.get(keys::kDeadZone) == keys::kFlagOn && remainingtotal) {
    showPanels(false, true, false);
    remainingtotal = false;
    if (auto* snd = Bgsoundscript::Instance()) snd->failedsoundplayed();
    failedpanelzz();
    adscall();
  }
}

void allenemies::showPanels(bool complete, bool failed, bool pause) {
  if (alive(completepanel)) completepanel->setActive(complete);
  if (alive(failedpanel)) failedpanel->setActive(failed);
  if (alive(pausepanel)) pausepanel->setActive(pause);
}

void allenemies::arrangeBanners() {
  AdsManager* ads = AdsManager::Instance();
  if (!ads) return;
  ads->hideBannerbottomCentre();
  ads->hideBannerbottomLeft();
  ads->hideBannerbottomRight();
  ads->hideBannertopCentre();
  ads->hideBannerMedium();
  ads->hideBannertopLeft();
  ads->showBannerTopRight();
}

void allenemies::interstitialAndMenuBanners() {
  AdsManager* ads = AdsManager::Instance();
  if (!ads) return;
  ads->ShowKelmoTarvo();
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

void allenemies::hideadscall() { startSequence(afterFrames(5, &allenemies::arrangeBanners)); }
void allenemies::adscallpaused() { startSequence(afterFrames(10, &allenemies::interstitialAndMenuBanners)); }
void allenemies::completepanelzz() { startSequence(afterFrames(25, &allenemies::showComplete)); }
void allenemies::failedpanelzz() { startSequence(afterFrames(25, &allenemies::showFailed)); }
// An outcome starts this together with its panel sequence; 40 against 25 frames puts the panel up
// before the ad.
void allenemies::adscall() { startSequence(afterFrames(40, &allenemies::interstitialAndMenuBanners)); }

void allenemies::paused() {
  showPanels(false, false, true);
  adscallpaused();
  // Resume, next, restart, mainmenu and skip each set the scale back to 1; a new way out of the
  // pause has to do so too.
  world().clock().setTimeScale(0);
}

void allenemies::resume() {
  world().clock().setTimeScale(1);
  showPanels(false, false, false);
  hideadscall();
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

void allenemies::mainmenu() {
  world().clock().setTimeScale(1);
  world().scenes().loadInBackground(scenes::kMainMenuFinal);
}

void allenemies::skip() {
  world().clock().setTimeScale(1);
  if (AdsManager* ads = AdsManager::Instance()) ads->ShowRewardBasedVideo();
}

}  // namespace tz
