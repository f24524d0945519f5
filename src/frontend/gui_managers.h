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
    b.field("Guipanels", &GuiManagers::Guipanels)
        .field("Sound_On", &GuiManagers::Sound_On)
        .field("Sound_Off", &GuiManagers::Sound_Off)
        .field("levelsPanel", &GuiManagers::levelsPanel)
        .field("levelLockedPanel", &GuiManagers::levelLockedPanel)
        .field("enemiesremain", &GuiManagers::enemiesremain)
        .field("rateUrl", &GuiManagers::rateUrl)
        .op("GuiButtons", &GuiManagers::GuiButtons)
        .op("lvlSelection", &GuiManagers::lvlSelection)
        .op("backfromLevel", &GuiManagers::backfromLevel)
        .op("Openlinks", &GuiManagers::Openlinks)
        .op("SoundOn", &GuiManagers::SoundOn)
        .op("SoundOff", &GuiManagers::SoundOff);
  }

  // Panel indices of Guipanels.
  enum Panel { kMain = 0, kLevel = 1, kExit = 2, kLoading = 3 };

  std::vector<GameObject*> Guipanels;
  GameObject* Sound_On = nullptr;
  GameObject* Sound_Off = nullptr;
  GameObject* levelsPanel = nullptr;
  GameObject* levelLockedPanel = nullptr;
  int enemiesremain = 0;
  // The game's store page; only http and https addresses are opened.
  std::string rateUrl;

  // The selected level; read by the level scene after the menu is gone.
  static inline RunStatic<int>& lvlNumber = SelectedLevel::value();

  void create() override;
  void update() override;

  void GuiButtons(const std::string& btn);
  void lvlSelection(int lvl);
  void backfromLevel();
  void Openlinks(const std::string& btn);
  void SoundOn();
  void SoundOff();

  Sequence sceneload();
  Sequence failedads();

 private:
  GameObject* panel(int i) const;
  bool shown(int i) const;
  void show(int i, bool on) const;
  // Shows exactly one of main, level and exit; the loading panel is left alone.
  void view(int i) const;
  void click() const;
};

}  // namespace tz
