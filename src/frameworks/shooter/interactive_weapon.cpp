#include "frameworks/shooter/interactive_weapon.h"

#include <algorithm>
#include <cmath>

#include "engine/portable_math.h"
#include "engine/registry.h"
#include "engine/ui.h"
#include "engine/world.h"
#include "frameworks/shooter/aim_behaviour.h"
#include "frameworks/shooter/shoot_behaviour.h"

namespace tz::shooter {
namespace {
Registrar<InteractiveWeapon> reg("InteractiveWeapon");
constexpr float kSpinSpeed = 70;  // degrees a second while lying

// The player, searched for once a frame for all weapons lying about: while the player is
// down, each of them searching every object every frame cost more than the crowd.
struct PlayerSearch : System {
  explicit PlayerSearch(World& w) : world(w) {}
  World& world;
  GameObject* player = nullptr;
  int64_t frame = INT64_MIN;
  GameObject* find() {
    if (frame != world.frameNumber()) {
      frame = world.frameNumber();
      player = world.findWithTag("Player");
    }
    return player;
  }
};
}  // namespace

void InteractiveWeapon::create() {
  Assets& a = world().assets();
  if (!shotSound) shotSound = a.clip(weaponType == 1 ? "sounds/shot_rifle.wav" : "sounds/shot_pistol.wav");
  if (!reloadSound) reloadSound = a.clip("sounds/reload.wav");
  if (!pickSound) pickSound = a.clip("sounds/pickup.wav");
  mag = std::clamp(mag, 0, std::max(magazineSize, 0));
  baseY_ = gameObject().localPosition().y;
  spin_ = gameObject().eulerAngles().y;
  takePlayer(world().findWithTag("Player"));
}

void InteractiveWeapon::takePlayer(GameObject* player) {
  player_ = player;
  playerShooter_ = player_ ? player_->getComponent<ShootBehaviour>() : nullptr;
}

void InteractiveWeapon::showPickup(bool on) {
  if (alive(pickupHud)) {
    if (on)
      if (auto* l = pickupHud->getComponent<Label>()) l->text = "PICK UP " + label;
    pickupHud->setActive(on);
  }
  // Game hook: the pick button is shown and hidden with the pick-up display.
  if (alive(pickButtonNew)) pickButtonNew->setActive(on);
}

void InteractiveWeapon::update() {
  if (held()) return;
  World& w = world();
  GameObject& o = gameObject();
  const double now = w.clock().gameTime();
  spin_ = std::fmod(spin_ + kSpinSpeed * float(w.clock().deltaTime()), 360.0f);
  o.setLocalRotation(quatFromEuler({0, spin_, 12}));
  o.setLocalPosition(withY(o.localPosition(), baseY_ + 0.06f * pmath::sin(float(now) * 2.5f)));

  // Found at creation; searched again only while that one is gone or inactive.
  if (!alive(player_) || !player_->activeInHierarchy()) takePlayer(w.system<PlayerSearch>().find());
  ShootBehaviour* sb = playerShooter_;
  bool inRadius = false;
  if (sb && sb->isActiveAndEnabled()) {
    vec3 d = player_->position() - o.position();
    inRadius = pmath::hypot(d.x, d.z) <= pickRadius && std::abs(d.y) < 2.0f;
  }
  if (inRadius && !pickable) {
    pickable = true;
    showPickup(true);
  } else if (!inRadius && pickable) {
    pickable = false;
    showPickup(false);
  }
  if (pickable && sb->pickPressed()) {
    sb->consumePick();
    pickable = false;
    showPickup(false);
    sb->addWeapon(this);
  }
}

void InteractiveWeapon::lateUpdate() {
  if (!owner_) return;
  GameObject& o = gameObject();
  const AimBehaviour* aim = owner_->aimBehaviour();
  if (!aim || !aim->aim) {
    o.setLocalRotation(holdTurn_(holdEuler));
    return;
  }
  const vec3 to = owner_->aimTarget() - o.position();
  if (glm::length(to) > 1e-3f) o.setRotation(lookRotation(to, kUp));
}

void InteractiveWeapon::onPicked(ShootBehaviour& by, GameObject& holder) {
  owner_ = &by;
  if (pickable) {
    pickable = false;
    showPickup(false);
  }
  GameObject& o = gameObject();
  o.setParent(&holder, false);
  o.setLocalPosition(holdOffset);
  o.setLocalRotation(quatFromEuler(holdEuler));
}

void InteractiveWeapon::onDropped(vec3 where) {
  owner_ = nullptr;
  GameObject& o = gameObject();
  o.setParent(nullptr, true);
  o.setPosition({where.x, where.y + 0.35f, where.z});
  baseY_ = o.localPosition().y;
  dropTime_ = world().clock().gameTime();
}

vec3 InteractiveWeapon::muzzlePoint() const {
  if (alive(muzzle)) return muzzle->position();
  const GameObject& o = gameObject();
  return o.position() + o.forward() * 0.5f;
}

vec3 InteractiveWeapon::ejectionPoint() const {
  const GameObject& o = gameObject();
  const vec3 m = muzzlePoint();
  return o.position() + (m - o.position()) * 0.3f + o.right() * 0.05f + o.up() * 0.03f;
}

// Moves rounds without changing their sum: with mag 12 of 30 and 10 spare, need is 18, take is 10,
// leaving 22 and 0.
void InteractiveWeapon::refill() {
  int need = std::max(0, magazineSize - mag);
  int take = std::min(need, totalBullets);
  mag += take;
  totalBullets -= take;
}

}  // namespace tz::shooter
