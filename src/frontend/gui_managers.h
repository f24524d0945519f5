#pragma once
#include <string>
#include <vector>

#include "engine/component.h"
#include "engine/run_static.h"
#include "state/selected_level.h"

namespace tz {

// The main menu: four panels (main, level, exit, loading), level unlocking from the
// stored progress, the sound setting, the back key and the hand-over to the level.
class GuiManagers : public Component {
 public:
  static void describe(auto& b) {
    b.field("Guipanels", &GuiManagers::guiPanels)
        .field("Sound_On", &GuiManagers::soundOnButton)
        .field("Sound_Off", &GuiManagers::soundOffButton)
        .field("levelsPanel", &GuiManagers::levelsPanel)
        .field("levelLockedPanel", &GuiManagers::levelLockedPanel)
        .field("enemiesremain", &GuiManagers::enemiesRemain)
        .field("rateUrl", &GuiManagers::rateUrl)
        .op("GuiButtons", &GuiManagers::guiButtons)
        .op("lvlSelection", &GuiManagers::lvlSelection)
        .op("backfromLevel", &GuiManagers::backFromLevel)
        .op("Openlinks", &GuiManagers::openLinks)
        .op("SoundOn", &GuiManagers::soundOn)
        .op("SoundOff", &GuiManagers::soundOff);
  }

  // Panel indices of guiPanels.
  enum Panel { kMain = 0, kLevel = 1, kExit = 2, kLoading = 3 };

  std::vector<GameObject*> guiPanels;
  GameObject* soundOnButton = nullptr;
  GameObject* soundOffButton = nullptr;
  GameObject* levelsPanel = nullptr;
  GameObject* levelLockedPanel = nullptr;
  int enemiesRemain = 0;
  // The game's store page; only http and https addresses are opened.
  std::string rateUrl;

  // The selected level; read by the level scene after the menu is gone.
  static inline RunStatic<int>& lvlNumber = SelectedLevel::value();

  void create() override;
  void update() override;

  void guiButtons(const std::string& btn);
  void lvlSelection(int lvl);
  void backFromLevel();
  void openLinks(const std::string& btn);
  void soundOn();
  void soundOff();

  Sequence sceneLoad();
  Sequence failedAds();

 private:
  GameObject* panel(int i) const;
  bool shown(int i) const;
  void show(int i, bool on) const;
  // Shows exactly one of main, level and exit; the loading panel is left alone.
  void view(int i) const;
  void click() const;
};

}  // namespace tz
