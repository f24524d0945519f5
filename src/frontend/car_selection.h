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
        .field("nextbtn", &CarSelectionManager::nextBtn)
        .field("previousbtn", &CarSelectionManager::previousBtn)
        .field("carsSelect", &CarSelectionManager::carsSelect)
        .field("carsSelectPos", &CarSelectionManager::carsSelectPos)
        .field("camerapos", &CarSelectionManager::cameraPos)
        .field("posint", &CarSelectionManager::posInt)
        .op("nextv", &CarSelectionManager::nextV)
        .op("previousv", &CarSelectionManager::previousV)
        .op("CarslectionBtn", &CarSelectionManager::carSelectionBtn)
        .op("SelectionBack", &CarSelectionManager::selectionBack);
  }
  std::vector<GameObject*> pos;
  GameObject* nextBtn = nullptr;
  GameObject* previousBtn = nullptr;
  std::vector<GameObject*> carsSelect;
  std::vector<GameObject*> carsSelectPos;
  GameObject* cameraPos = nullptr;
  int posInt = 0;
  bool oneTime = false;

  static inline RunStatic<bool> bluecar{false};
  static inline RunStatic<bool> whitecar{false};
  static inline RunStatic<bool> redcar{false};
  static inline RunStatic<bool> upToLevelSelection{false};

  void create() override;
  void nextV();
  void previousV();
  void carSelectionBtn();
  void selectionBack();

 private:
  bool slotActive(size_t i) const;
};

// Puts its vehicle on the scene's "carPos" marker.
class carpositions : public Component {
 public:
  static void describe(auto& b) { b.field("carps", &carpositions::carPos); }
  GameObject* carPos = nullptr;
  void create() override;
};

// Puts the player on one of the first ten spawn points, drawn at random.
class playerpositions : public Component {
 public:
  static void describe(auto& b) {
    b.field("posi", &playerpositions::posi)
        .field("playertrue", &playerpositions::playerTrue)
        .field("randposi", &playerpositions::randPosi);
  }
  std::vector<GameObject*> posi;
  GameObject* playerTrue = nullptr;
  int randPosi = 0;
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
