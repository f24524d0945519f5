#pragma once
#include <vector>

#include "engine/component.h"

namespace tz {

class Label;

// The level controller: wakes the level's enemies, shows the target count, ends the
// level once in victory or defeat, and carries the panel buttons.
class allenemies : public Component {
 public:
  static void describe(auto& b) {
    b.field("completepanel", &allenemies::completePanel)
        .field("failedpanel", &allenemies::failedPanel)
        .field("pausepanel", &allenemies::pausepanel)
        .field("selecttedenemies", &allenemies::selectedEnemies)
        .field("totalenemy", &allenemies::totalEnemy)
        .field("remainingEnemy", &allenemies::remainingEnemy)
        .op("paused", &allenemies::paused)
        .op("resume", &allenemies::resume)
        .op("next", &allenemies::next)
        .op("restart", &allenemies::restart)
        .op("mainmenu", &allenemies::mainMenu)
        .op("skip", &allenemies::skip)
        .op("failedpanelzz", &allenemies::showFailedLater)
        .op("completepanelzz", &allenemies::showCompleteLater)
        .op("adscall", &allenemies::adsCall)
        .op("adscallpaused", &allenemies::adsCallPaused)
        .op("hideadscall", &allenemies::hideAdsCall);
  }
  bool remainingTotal = false;
  GameObject* completePanel = nullptr;
  GameObject* failedPanel = nullptr;
  GameObject* pausepanel = nullptr;
  std::vector<GameObject*> selectedEnemies;
  Label* totalEnemy = nullptr;
  Label* remainingEnemy = nullptr;

  void create() override;
  void update() override;

  void paused();
  void resume();
  void next();
  void restart();
  void mainMenu();
  void skip();

  // Each starts one run of the sequence of that name; runs count independently.
  void showFailedLater();
  void showCompleteLater();
  void adsCall();
  void adsCallPaused();
  void hideAdsCall();

 private:
  void wake(int last);
  void showPanels(bool complete, bool failed, bool pause);
  void arrangeBanners();
  void interstitialAndMenuBanners();
  Sequence afterFrames(int limit, void (allenemies::*action)());
  void showComplete() { showPanels(true, false, false); }
  void showFailed() { showPanels(false, true, false); }
};

}  // namespace tz
