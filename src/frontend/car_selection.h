#pragma once
#include <vector>

#include "engine/component.h"
#include "engine/run_static.h"

namespace tz {

// The vehicle selection screen: steps a position index, records the vehicle on display.
class CarSelectionManager : public Component {
 public:
  static void describe(auto& b) {
    b.field("pos", &CarSelectionManager::pos)
        .field("nextbtn", &CarSelectionManager::nextbtn)
        .field("previousbtn", &CarSelectionManager::previousbtn)
        .field("carsSelect", &CarSelectionManager::carsSelect)
        .field("carsSelectPos", &CarSelectionManager::carsSelectPos)
        .field("camerapos", &CarSelectionManager::camerapos)
        .field("posint", &CarSelectionManager::posint)
        .op("nextv", &CarSelectionManager::nextv)
        .op("previousv", &CarSelectionManager::previousv)
        .op("CarslectionBtn", &CarSelectionManager::CarslectionBtn)
        .op("SelectionBack", &CarSelectionManager::SelectionBack);
  }
  std::vector<GameObject*> pos;
  GameObject* nextbtn = nullptr;
  GameObject* previousbtn = nullptr;
  std::vector<GameObject*> carsSelect;
  std::vector<GameObject*> carsSelectPos;
  GameObject* camerapos = nullptr;
  int posint = 0;
  bool onetime = false;

  static inline RunStatic<bool> bluecar{false};
  static inline RunStatic<bool> whitecar{false};
  static inline RunStatic<bool> redcar{false};
  static inline RunStatic<bool> uptolevelselection{false};

  void create() override;
  void nextv();
  void previousv();
  void CarslectionBtn();
  void SelectionBack();

 private:
  bool slotActive(size_t i) const;
};

// Puts its vehicle on the scene's "carPos" marker.
class carpositions : public Component {
 public:
  static void describe(auto& b) { b.field("carps", &carpositions::carps); }
  GameObject* carps = nullptr;
  void create() override;
};

// Puts the player on one of the first ten spawn points, drawn at random.
class playerpositions : public Component {
 public:
  static void describe(auto& b) {
    b.field("posi", &playerpositions::posi)
        .field("playertrue", &playerpositions::playertrue)
        .field("randposi", &playerpositions::randposi);
  }
  std::vector<GameObject*> posi;
  GameObject* playertrue = nullptr;
  int randposi = 0;
  void create() override;
};

// The screen's arrows: shows the next or previous display slot, then steps the manager.
class CarCarousel : public Component {
 public:
  static void describe(auto& b) {
    b.field("slots", &CarCarousel::slots)
        .field("manager", &CarCarousel::manager)
        .op("next", &CarCarousel::next)
        .op("previous", &CarCarousel::previous);
  }
  std::vector<GameObject*> slots;
  CarSelectionManager* manager = nullptr;
  void next();
  void previous();

 private:
  void step(int by);
};

}  // namespace tz
