#include "level/hit_feedback.h"

#include <algorithm>
#include <cmath>

#include "engine/audio_source.h"
#include "engine/portable_math.h"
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
// The hurt arc, in reference units: how far in from the screen's sides and from its top
// and bottom (clear of the banners and the HUD bands there), the dots' spacing along it
// and the middle dot's size; the dots thin out and fade towards the ends.
constexpr float kHurtMarginX = 44, kHurtMarginY = 124, kHurtPitch = 13, kHurtDot = 24;

void show(GameObject* o, bool on) {
  if (alive(o) && o->activeSelf() != on) o->setActive(on);
}
}  // namespace

HitFeedback* HitFeedback::of(World& w) { return w.findComponent<HitFeedback>(); }

void HitFeedback::create() {
  of(world());  // the world's lookup of this class is built now, not at the first hit
  source_ = gameObject().getComponent<AudioSource>();
  lastHealth_ = world().prefs().get(keys::kCurHealth);
  for (GameObject* o : {hitMarker, killMarker, hurtIndicator, lowHealthEdge}) show(o, false);
  hurtDots_.clear();
  if (alive(hurtIndicator)) {
    for (GameObject* c : hurtIndicator->children())
      if (auto* im = c->getComponent<Image>()) hurtDots_.push_back(im);
    if (hurtDots_.empty())
      if (auto* im = hurtIndicator->getComponent<Image>()) hurtDots_.push_back(im);
  }
  if (!hurtDots_.empty()) hurtAlpha_ = hurtDots_.front()->color.a;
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
  // Full for the first part of its time, then it fades out.
  if (now < hurtUntil_ && haveSource_)
    placeHurtIndicator(std::min(1.0f, float((hurtUntil_ - now) / (0.7 * kHurtTime))));
  // The edge beats faster the lower the health.
  bool edge = health > 0 && health < lowHealth;
  show(lowHealthEdge, edge);
  if (edge && alive(lowHealthEdge)) {
    const float beat = 0.5f + 0.5f * pmath::sin(float(now) * (4 + 6 * (1 - health / lowHealth)));
    for (GameObject* c : lowHealthEdge->children())
      if (auto* im = c->getComponent<Image>()) im->color.a = 0.25f + 0.3f * beat;
  }
}

void HitFeedback::placeHurtIndicator(float fade) {
  Camera* cam = Camera::main(world());
  if (hurtDots_.empty() || !cam) return;
  // The source's bearing from the view, flattened: ahead is up the screen, behind down.
  const GameObject& co = cam->gameObject();
  vec3 to = hurtSource_ - co.position();
  const float x = glm::dot(to, co.right());
  vec3 fwd = co.forward();
  fwd.y = 0;
  const float z = glm::length(fwd) > 1e-4f ? glm::dot(to, glm::normalize(fwd)) : 0.0f;
  const float a = pmath::atan2(x, z);
  // An ellipse inside the screen's edge, in reference units about its centre; the
  // point on it in the bearing's direction is at parameter t.
  Gui& gui = world().gui();
  const float w = float(std::max(gui.screenWidth(), 1)), h = float(std::max(gui.screenHeight(), 1));
  const float s = UiElement::scaleFor(w, h);
  const float rx = std::max(w / s * 0.5f - kHurtMarginX, 1.0f);
  const float ry = std::max(h / s * 0.5f - kHurtMarginY, 1.0f);
  const float t = pmath::atan2(ry * pmath::sin(a), rx * pmath::cos(a));
  const float speed = std::max(pmath::hypot(rx * pmath::cos(t), ry * pmath::sin(t)), 1.0f);
  const float mid = float(hurtDots_.size() - 1) * 0.5f;
  for (size_t i = 0; i < hurtDots_.size(); ++i) {
    Image* dot = hurtDots_[i];
    const float k = float(i) - mid, edge = mid > 0 ? std::abs(k) / mid : 0.0f;
    const float ti = t + k * kHurtPitch / speed;
    const float d = kHurtDot * (1 - 0.55f * edge);
    dot->anchorMin = dot->anchorMax = dot->pivot = vec2(0.5f, 0.5f);
    dot->offset = vec2(rx * pmath::sin(ti), -ry * pmath::cos(ti));
    dot->size = vec2(d, d);
    dot->rounding = d * 0.5f;
    dot->color.a = hurtAlpha_ * fade * (1 - 0.6f * edge);
  }
}

}  // namespace tz
