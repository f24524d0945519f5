#pragma once
#include "engine/component.h"

namespace tz {

// The splash scene's controller: after 4 game seconds the main menu loads.
class splash : public Component {
 public:
  static void describe(auto& b) { b.op("mainmenulevel", &splash::mainMenuLevel); }
  void create() override;
  void mainMenuLevel();
};

class loading : public Component {
 public:
  static void describe(auto& b) { b.op("MainMenu", &loading::mainMenu); }
  void mainMenu();
};

// A marker without effect.
class firstpanel : public Component {
 public:
  static void describe(auto&) {}
};

class Destruct : public Component {
 public:
  static void describe(auto& b) { b.op("DestroyCurrentPanel", &Destruct::destroyCurrentPanel); }
  void destroyCurrentPanel();
};

}  // namespace tz
