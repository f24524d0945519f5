#pragma once
#include "engine/component.h"

namespace tz {

// The splash scene's controller: after 4 game seconds the main menu loads.
class splash : public Component {
 public:
  static void describe(auto& b) { b.op("mainmenulevel", &splash::mainmenulevel); }
  void create() override;
  void mainmenulevel();
};

class loading : public Component {
 public:
  static void describe(auto& b) { b.op("MainMenu", &loading::MainMenu); }
  void MainMenu();
};

// A marker without effect.
class firstpanel : public Component {
 public:
  static void describe(auto&) {}
};

class Destruct : public Component {
 public:
  static void describe(auto& b) { b.op("DestroyCurrentPanel", &Destruct::DestroyCurrentPanel); }
  void DestroyCurrentPanel();
};

}  // namespace tz
