#include "level/walkthrough.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

#include "engine/prefs.h"
#include "engine/registry.h"
#include "engine/render.h"
#include "engine/ui.h"
#include "engine/world.h"
#include "frameworks/shooter/interactive_weapon.h"
#include "frameworks/shooter/shoot_behaviour.h"
#include "level/overhead_bar.h"
#include "platform/ui_list.h"
#include "state/keys.h"
#include "state/platform_keys.h"
#include "state/platform_settings.h"
#include "state/selected_level.h"

namespace tz {

static Registrar<Walkthrough> reg("Walkthrough");

namespace {
// The card and the marker come and go with their children.
void showObject(UiElement* e, bool on) {
  if (e && e->gameObject().activeSelf() != on) e->gameObject().setActive(on);
}
}  // namespace

void Walkthrough::create() {
  step_ = Step::Off;
  if (prompt) prompt->enabled = false;
  showObject(card, false);
  showObject(marker, false);
  if (SelectedLevel::value() != level || settingValue(world().prefs(), platform_keys::kWalkthrough) != 1)
    return;
  weapons_ = world().findComponents<shooter::InteractiveWeapon>(true);
  step_ = Step::Walk;
  // Room for every text the prompt shows, so that changing it mid-fight allocates nothing.
  size_t longest = enemiesLeft.size() + 11;
  for (const std::string* t : {&walk, &pickKeys, &pickTouch, &pickPad, &aimKeys, &aimTouch, &aimPad})
    longest = std::max(longest, t->size());
  countText_.reserve(enemiesLeft.size() + 11);
  if (prompt) prompt->text.reserve(longest);
}

void Walkthrough::show(Step s, const std::string& text) {
  step_ = s;
  const bool on = s != Step::Done && !text.empty();
  showObject(card, on);
  if (!prompt) return;
  if (prompt->text != text) prompt->text = text;
  prompt->enabled = on;
}

void Walkthrough::update() {
  if (step_ == Step::Off) return;
  Prefs& p = world().prefs();
  // The first win ends it for good; SETTINGS can switch it on again.
  if (p.get(keys::kEnemyCounterZ) == 0) {
    p.set(platform_keys::kWalkthrough, 0);
    step_ = Step::Off;
    if (prompt) prompt->enabled = false;
    showObject(card, false);
    showObject(marker, false);
    return;
  }
  if (step_ == Step::Done) return;
  if (alive(after) && after->activeInHierarchy()) {
    show(step_, {});
    showObject(marker, false);
    return;
  }
  const InputKind device = hintDevice(p, world().input());

  const bool armed = shooter && shooter->active();
  if (!armed) {
    const bool inReach = pickHud && pickHud->activeInHierarchy();
    show(inReach ? Step::Pick : Step::Walk, inReach ? byDevice(device, pickKeys, pickTouch, pickPad) : walk);
    shotsAtArm_ = shooter ? shooter->shotsFired() : 0;
    placeMarker();
    return;
  }
  showObject(marker, false);
  if (step_ == Step::Walk || step_ == Step::Pick) step_ = Step::Aim;
  if (step_ == Step::Aim) {
    if (shooter->shotsFired() == shotsAtArm_) {
      show(Step::Aim, byDevice(device, aimKeys, aimTouch, aimPad));
      return;
    }
    step_ = Step::Enemies;
    enemiesAt_ = world().clock().gameTime();
  }
  // Step::Enemies: the count for a while, then the prompts are done for this attempt.
  const int left = p.get(keys::kEnemyCounterZ);
  if (left != shownCount_) {
    shownCount_ = left;
    char digits[12];
    countText_.assign(enemiesLeft);
    countText_.append(digits, size_t(std::to_chars(digits, digits + sizeof digits, left).ptr - digits));
    show(Step::Enemies, countText_);
  }
  if (world().clock().gameTime() - enemiesAt_ >= enemiesFor) show(Step::Done, {});
}

void Walkthrough::placeMarker() {
  if (!marker) return;
  Camera* cam = Camera::main(world());
  if (!cam) {
    showObject(marker, false);
    return;
  }
  GameObject& co = cam->gameObject();
  constexpr float kAbove = 0.55f;  // metres over the weapon
  const quat toCamera = glm::inverse(co.rotation());
  const float sw = float(world().gui().screenWidth()), sh = float(world().gui().screenHeight());
  const vec2 halfScreen = vec2(sw, sh) * 0.5f / uiScale(sw, sh);
  const vec3 from = shooter ? shooter->gameObject().position() : vec3(0);
  // The nearest weapon on the screen, so the first prompt points at one the player can
  // see; else the nearest of all (its marker hides while it is off the screen).
  struct Pick {
    float d2 = std::numeric_limits<float>::max();
    vec3 v{0};
    bool found = false;
  } onScreen, any;
  for (auto* w : weapons_) {
    if (w->held() || !w->gameObject().activeInHierarchy()) continue;
    const vec3 at = w->gameObject().position();
    const float d2 = glm::dot(at - from, at - from);
    const vec3 v = toCamera * (at + vec3(0, kAbove, 0) - co.position());
    if (d2 < any.d2) any = {d2, v, true};
    if (v.z < cam->nearClip || d2 >= onScreen.d2) continue;
    const vec2 o = overlayOffset(world(), *cam, v);
    if (std::abs(o.x) <= halfScreen.x && std::abs(o.y) <= halfScreen.y) onScreen = {d2, v, true};
  }
  const Pick& pick = onScreen.found ? onScreen : any;
  if (!pick.found || pick.v.z < cam->nearClip) {
    showObject(marker, false);
    return;
  }
  marker->anchorMin = marker->anchorMax = vec2(0.5f, 0.5f);
  marker->offset = overlayOffset(world(), *cam, pick.v);
  showObject(marker, true);
}

}  // namespace tz
