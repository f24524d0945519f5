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
    b.field("completepanel", &allenemies::completepanel)
        .field("failedpanel", &allenemies::failedpanel)
        .field("pausepanel", &allenemies::pausepanel)
        .field("selecttedenemies", &allenemies::selecttedenemies)
        .field("totalenemy", &allenemies::totalenemy)
        .field("remainingEnemy", &allenemies::remainingEnemy)
        .op("paused", &allenemies::paused)
        .op("resume", &allenemies::resume)
        .op("next", &allenemies::next)
        .op("restart", &allenemies::restart)
        .op("mainmenu", &allenemies::mainmenu)
        .op("skip", &allenemies::skip)
        .op("failedpanelzz", &allenemies::failedpanelzz)
        .op("completepanelzz", &allenemies::completepanelzz)
        .op("adscall", &allenemies::adscall)
        .op("adscallpaused", &allenemies::adscallpaused)
        .op("hideadscall", &allenemies::hideadscall);
  }
  bool remainingtotal = false;
  GameObject* completepanel = nullptr;
  GameObject* failedpanel = nullptr;
  GameObject* pausepanel = nullptr;
  std::vector<GameObject*> selecttedenemies;
  Label* totalenemy = nullptr;
  Label* remainingEnemy = nullptr;

  void create() override;
  void update() override;

  void paused();
  void resume();
  void next();
  void restart();
  void mainmenu();
  void skip();

  // Each starts one run of the sequence of that name; runs count independently.
  void failedpanelzz();
  void completepanelzz();
  void adscall();
  void adscallpaused();
  void hideadscall();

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
