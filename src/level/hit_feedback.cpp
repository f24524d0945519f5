#include "level/hit_feedback.h"

#include <algorithm>
#include <cmath>

#include "engine/audio_source.h"
#include "engine/prefs.h"
#include "engine/registry.h"
#include "engine/render.h"
#include "engine/ui.h"
#include "engine/world.h"
#include "state/keys.h"

namespace tz {

static Registrar<HitFeedback> reg("HitFeedback");

namespace {
constexpr double kHitTime = 0.15, kKillTime = 0.45, kHurtTime = 1.0;
constexpr float kHurtRadius = 120;  // reference units from the screen centre

void show(GameObject* o, bool on) {
  if (alive(o) && o->activeSelf() != on) o->setActive(on);
}
}  // namespace

HitFeedback* HitFeedback::of(World& w) { return w.findComponent<HitFeedback>(); }

void HitFeedback::create() {
  source_ = gameObject().getComponent<AudioSource>();
  lastHealth_ = world().prefs().get(keys::kCurHealth);
  for (GameObject* o : {hitMarker, killMarker, hurtIndicator, lowHealthEdge}) show(o, false);
}

void HitFeedback::play(const AudioClip* c) {
  if (!c) return;
  if (source_)
    source_->playOneShot(c);
  else if (Camera* cam = Camera::main(world()))
    playClipAtPoint(world(), c, cam->gameObject().position());
}

void HitFeedback::confirmHit(bool killed) {
  const double now = world().clock().gameTime();
  if (killed) {
    ++kills_;
    killUntil_ = now + kKillTime;
    hitUntil_ = -1;
    play(killSound);
  } else {
    ++hits_;
    hitUntil_ = now + kHitTime;
    play(hitSound);
  }
}

void HitFeedback::hurtFrom(vec3 source) {
  hurtSource_ = source;
  haveSource_ = true;
}

void HitFeedback::update() {
  World& w = world();
  const double now = w.clock().gameTime();
  // Health only falls during a level; a rise is the next level's start.
  const float health = w.prefs().get(keys::kCurHealth);
  if (health < lastHealth_ && lastHealth_ > 0) {
    ++hurts_;
    if (now >= nextHurtSound_) {
      play(hurtSound);
      nextHurtSound_ = now + hurtInterval;
    }
    hurtUntil_ = now + kHurtTime;
  }
  lastHealth_ = health;

  show(killMarker, now < killUntil_);
  show(hitMarker, now < hitUntil_ && !(now < killUntil_));
  show(hurtIndicator, now < hurtUntil_ && haveSource_ && health > 0);
  if (now < hurtUntil_ && haveSource_) placeHurtIndicator();
  // The edge beats faster the lower the health.
  bool edge = health > 0 && health < lowHealth;
  show(lowHealthEdge, edge);
  if (edge && alive(lowHealthEdge)) {
    const float beat = 0.5f + 0.5f * std::sin(float(now) * (4 + 6 * (1 - health / lowHealth)));
    for (GameObject* c : lowHealthEdge->children())
      if (auto* im = c->getComponent<Image>()) im->color.a = 0.25f + 0.3f * beat;
  }
}

void HitFeedback::placeHurtIndicator() {
  if (!alive(hurtIndicator)) return;
  auto* el = hurtIndicator->getComponent<UiElement>();
  Camera* cam = Camera::main(world());
  if (!el || !cam) return;
  // The source's bearing from the view, flattened: ahead is up the screen, behind down.
  const GameObject& co = cam->gameObject();
  vec3 to = hurtSource_ - co.position();
  const float x = glm::dot(to, co.right());
  vec3 fwd = co.forward();
  fwd.y = 0;
  const float z = glm::length(fwd) > 1e-4f ? glm::dot(to, glm::normalize(fwd)) : 0.0f;
  const float a = std::atan2(x, z);
  el->anchorMin = el->anchorMax = vec2(0.5f, 0.5f);
  el->offset = vec2(std::sin(a), -std::cos(a)) * kHurtRadius;
  // A bar across the bearing: lying above and below, standing at the sides.
  const float longSide = std::max(el->size.x, el->size.y), shortSide = std::min(el->size.x, el->size.y);
  const bool side = std::abs(std::sin(a)) > std::abs(std::cos(a));
  el->size = side ? vec2(shortSide, longSide) : vec2(longSide, shortSide);
}

}  // namespace tz
