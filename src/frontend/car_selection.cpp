#include "frontend/car_selection.h"

#include "engine/prefs.h"
#include "engine/registry.h"
#include "engine/scene_service.h"
#include "engine/world.h"
#include "state/keys.h"
#include "state/scene_names.h"

namespace tz {

static Registrar<CarSelectionManager> regCarSelectionManager("CarSelectionManager");
static Registrar<carpositions> regCarpositions("carpositions");
static Registrar<playerpositions> regPlayerpositions("playerpositions");
static Registrar<CarCarousel> regCarCarousel("CarCarousel");

void CarSelectionManager::create() {
  oneTime = false;
  int sound = world().prefs().get(keys::kSound);
  if (sound > 1) world().audio().setPaused(true);
  if (sound > 2) world().audio().setPaused(false);
}

void CarSelectionManager::nextV() {
  oneTime = true;
  posInt += 1;
  if (posInt > 9) posInt = 0;
}

void CarSelectionManager::previousV() {
  oneTime = true;
  posInt -= 1;
  // The mirror of the forward step: the index stays within 0 to 9.
  if (posInt < 0) posInt = 9;
}

// A slot that is absent, destroyed or switched off counts as inactive, so lists shorter than three
// are fine.
bool CarSelectionManager::slotActive(size_t i) const {
  return i < pos.size() && alive(pos[i]) && pos[i]->activeSelf();
}

void CarSelectionManager::carSelectionBtn() {
  Prefs& p = world().prefs();
  if (slotActive(0)) {
    bluecar = true;
    whitecar = false;
    redcar = false;
    p.set(keys::kCar, 2);
  }
  if (slotActive(1)) {
    whitecar = true;
    bluecar = false;
    redcar = false;
    p.set(keys::kCar, 3);
  }
  if (slotActive(2)) {
    redcar = true;
    bluecar = false;
    whitecar = false;
    p.set(keys::kCar, 4);
  }
  world().scenes().load(scenes::kMainMenu);
  upToLevelSelection = true;
}

void CarSelectionManager::selectionBack() { world().scenes().load(scenes::kMainMenu); }

void carpositions::create() {
  world().clock().setTimeScale(1);
  carPos = world().findWithTag("carPos");
  // A scene without a marker leaves the vehicle where the scene put it.
  if (!alive(carPos)) return;
  gameObject().setPosition(carPos->position());
  gameObject().setRotation(carPos->rotation());
}

void playerpositions::create() {
  randPosi = world().random().range(0, 10);
  if (!alive(playerTrue) || randPosi >= static_cast<int>(posi.size())) return;
  GameObject* spot = posi[static_cast<size_t>(randPosi)];
  if (!alive(spot)) return;
  playerTrue->setPosition(spot->position());
  playerTrue->setRotation(spot->rotation());
}

void CarCarousel::step(int by) {
  int n = static_cast<int>(slots.size());
  if (n > 0) {
    int on = 0;
    for (int i = 0; i < n; ++i)
      if (alive(slots[static_cast<size_t>(i)]) && slots[static_cast<size_t>(i)]->activeSelf()) on = i;
    int next = ((on + by) % n + n) % n;
    for (int i = 0; i < n; ++i)
      if (alive(slots[static_cast<size_t>(i)])) slots[static_cast<size_t>(i)]->setActive(i == next);
  }
  if (manager) by > 0 ? manager->nextV() : manager->previousV();
}

void CarCarousel::next() { step(1); }
void CarCarousel::previous() { step(-1); }

}  // namespace tz
