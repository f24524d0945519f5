/*
 * Runs the vehicle selection screen and puts objects on their start places. An arrow press goes to
 * CarCarousel, which switches the visible slot and then steps the manager's index. Confirming does
 * not read that index: it looks at which objects in pos are active, stores the matching number and
 * loads the main menu. The colour flags are static, so every manager shares them.
 */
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
  onetime = false;
  // The order of the two tests matters, as a value above 2 passes both: 2 leaves the audio paused,
  // 3 ends unpaused, and 1 or less changes nothing.
  int sound = world().prefs().get(keys::kSound);
  if (sound > 1) world().audio().setPaused(true);
  if (sound > 2) world().audio().setPaused(false);
}

void CarSelectionManager::nextv() {
  onetime = true;
  posint += 1;
  if (posint > 9) posint = 0;
}

void CarSelectionManager::previousv() {
  onetime = true;
  posint -= 1;
  // The mirror of the forward step: the index stays within 0 to 9.
  if (posint < 0) posint = 9;
}

// A slot that is absent, destroyed or switched off counts as inactive, so lists shorter than three
// are fine.
bool CarSelectionManager::slotActive(size_t i) const {
  return i < pos.size() && alive(pos[i]) && pos[i]->activeSelf();
}

// The tests are independent, so with several slots active the highest one decides what is stored.
// With none active the earlier choice stays. The number stored is the slot plus 2.
void CarSelectionManager::CarslectionBtn() {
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
  uptolevelselection = true;
}

void CarSelectionManager::SelectionBack() { world().scenes().load(scenes::kMainMenu); }

void carpositions::create() {
  world().clock().setTimeScale(1);
  carps = world().findWithTag("carPos");
  // A scene without a marker leaves the vehicle where the scene put it.
  if (!alive(carps)) return;
  gameObject().setPosition(carps->position());
  gameObject().setRotation(carps->rotation());
}

void playerpositions::create() {
  randposi = world().random().range(0, 10);
  // A draw beyond the end of the list leaves the player where the scene put it.
  if (!alive(playertrue) || randposi >= static_cast<int>(posi.size())) return;
  GameObject* spot = posi[static_cast<size_t>(randposi)];
  if (!alive(spot)) return;
  playertrue->setPosition(spot->position());
  playertrue->setRotation(spot->rotation());
}

void CarCarousel::step(int by) {
  int n = static_cast<int>(slots.size());
  if (n > 0) {
    int on = 0;
    for (int i = 0; i < n; ++i)
      if (alive(slots[static_cast<size_t>(i)]) && slots[static_cast<size_t>(i)]->activeSelf()) on = i;
    // The remainder of a negative number is negative in C++, so n is added before the second one:
    // with 3 slots, stepping back from 0 gives -1, then 2.
    int next = ((on + by) % n + n) % n;
    for (int i = 0; i < n; ++i)
      if (alive(slots[static_cast<size_t>(i)])) slots[static_cast<size_t>(i)]->setActive(i == next);
  }
  if (manager) by > 0 ? manager->nextv() : manager->previousv();
}

void CarCarousel::next() { step(1); }
void CarCarousel::previous() { step(-1); }

}  // namespace tz
