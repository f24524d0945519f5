#include "frontend/first_run_card.h"

#include "ads/ads_manager.h"
#include "engine/prefs.h"
#include "engine/registry.h"
#include "engine/ui.h"
#include "engine/world.h"
#include "state/platform_keys.h"

namespace tz {

static Registrar<FirstRunCard> reg("FirstRunCard");

std::string_view FirstRunCard::controlsText(InputKind kind) {
  // Aiming is what fires: the fire control alone never starts a shot.
  switch (kind) {
    case InputKind::Touch:
      return "Move with the stick, drag the right side to look.\nHold AIM to aim: aiming fires.";
    case InputKind::Pad:
      return "Move with the left stick, look with the right.\nHold the right trigger to aim: aiming fires.";
    case InputKind::MouseKeys:
      break;
  }
  return "Move with WASD, look with the mouse.\nHold the left button (or Q) to aim: aiming fires.";
}

void FirstRunCard::create() {
  Prefs& p = world().prefs();
  if (p.get(platform_keys::kFirstRunSeen) == 1) {
    gameObject().setActive(false);
    return;
  }
  p.set(platform_keys::kFirstRunSeen, 1);
  // The medium rectangle would cover the card's left half; the menu shows it again
  // when it comes back to its main view.
  if (auto* a = AdsManager::Instance()) a->hideBannerMedium();
  update();
}

void FirstRunCard::update() {
  if (!controls) return;
  // The on-screen controls switched on for good count as touch before any finger lands.
  const Prefs& p = world().prefs();
  const bool touchOn = p.has(platform_keys::kTouchControls) && p.get(platform_keys::kTouchControls) == 1;
  const InputKind kind = touchOn ? InputKind::Touch : world().input().lastUsed();
  if (written_ && kind == shown_) return;
  shown_ = kind;
  written_ = true;
  controls->text = controlsText(kind);
}

}  // namespace tz
