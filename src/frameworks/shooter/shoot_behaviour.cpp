#include "frameworks/shooter/shoot_behaviour.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/animator.h"
#include "engine/audio_source.h"
#include "engine/physics/physics.h"
#include "engine/portable_math.h"
#include "engine/prefs.h"
#include "engine/registry.h"
#include "engine/render.h"
#include "engine/ui.h"
#include "frameworks/shooter/aim_behaviour.h"
#include "frameworks/shooter/hooks.h"
#include "frameworks/shooter/interactive_weapon.h"
#include "frameworks/shooter/orbit_camera.h"

namespace tz::shooter {
namespace {
Registrar<ShootBehaviour> reg("ShootBehaviour");

void play(World& w, AudioSource* src, const AudioClip* clip, vec3 at) {
  if (!clip) return;
  if (src)
    src->playOneShot(clip);
  else
    playClipAtPoint(w, clip, at);
}

}  // namespace

// Looked up once: the world's set lives as long as the world.
const Hooks& ShootBehaviour::hooks() {
  if (!hooks_) hooks_ = &Hooks::of(world());
  return *hooks_;
}

void ShootBehaviour::create() {
  aim_ = gameObject().getComponent<AimBehaviour>();
  camera_ = aim_ && aim_->camera() ? aim_->camera() : world().findComponent<OrbitCamera>();
  source_ = gameObject().getComponent<AudioSource>();
  if (weapons.size() < 3) weapons.resize(3, nullptr);
  // Room for the longest ammo line ("PISTOL  12 / 72  RELOADING"): a reload mid-fight
  // does not grow it.
  ammoText_.reserve(kAmmoTextRoom);
  if (alive(ammoLabel))
    if (auto* l = ammoLabel->getComponent<Label>()) l->text.reserve(kAmmoTextRoom);
  // The hand holds every weapon slot's gun at once: picking one up does not grow its list.
  (alive(weaponHolder) ? *weaponHolder : gameObject()).reserveChildren(weapons.size());
  fx_.build(world());
  // Weapons the scene hands over already held.
  for (size_t i = 1; i < weapons.size(); ++i)
    if (InteractiveWeapon* w = weapons[i])
      w->onPicked(*this, alive(weaponHolder) ? *weaponHolder : gameObject());
  if (activeWeapon < 0 || activeWeapon >= int(weapons.size()) || !weapons[size_t(activeWeapon)])
    activeWeapon = 0;
  showAmmo();
}

InteractiveWeapon* ShootBehaviour::active() const {
  if (activeWeapon < 1 || activeWeapon >= int(weapons.size())) return nullptr;
  return weapons[size_t(activeWeapon)];
}

vec3 ShootBehaviour::aimTarget() {
  constexpr float kNearest = 4;
  World& w = world();
  if (aimTargetFrame_ == w.frameNumber()) return aimTarget_;
  aimTargetFrame_ = w.frameNumber();
  GameObject* view = camera_ ? &camera_->gameObject() : nullptr;
  if (!view)
    if (Camera* c = Camera::main(w)) view = &c->gameObject();
  if (!view) return aimTarget_ = gameObject().position() + gameObject().forward() * shotRange;
  const vec3 origin = view->position(), dir = view->forward();
  float dist = shotRange;
  RayFilter f;
  f.ignore.push_back(&gameObject());
  RayHit hit;
  if (w.system<PhysicsWorld>().raycast(origin, dir, shotRange, hit, static_cast<uint32_t>(shotMask), false,
                                       &f))
    dist = hit.distance;
  return aimTarget_ = origin + dir * std::max(dist, kNearest);
}

bool ShootBehaviour::pickPressed() {
  const int64_t f = world().frameNumber();
  if (pickCheckedFrame_ != f) {
    pickCheckedFrame_ = f;
    if (pickEdge_.update(Controls::held(world(), pickButton)) || pickRequested_) pickFrame_ = f;
    pickRequested_ = false;
  }
  return pickFrame_ == f && pickConsumedFrame_ != f;
}

void ShootBehaviour::update() {
  World& w = world();
  Prefs& prefs = w.prefs();
  const Hooks& hooks = this->hooks();
  const float dt = static_cast<float>(w.clock().deltaTime());
  pickPressed();
  // Presses wait for a frame in which the inventory gets its turn.
  bool reloadP = reloadEdge_.update(Controls::held(w, reloadButton));
  bool dropP = dropEdge_.update(Controls::held(w, dropButton));
  bool changeP = changeEdge_.update(Controls::held(w, changeButton));
  pendingReload_ = pendingReload_ || reloadP;
  pendingDrop_ = pendingDrop_ || dropP;
  pendingChange_ = pendingChange_ || changeP;

  // Game hook: aiming fires the weapon; the fire control never starts a shot.
  if (prefs.get(hooks.aimState) == kAiming && !isShooting && activeWeapon >= 1 && burstShotCount == 0) {
    isShooting = true;
    shootWeapon(activeWeapon);
  } else if (isShooting && Controls::axis(w, shootButton) == 0) {
    isShooting = false;
  } else {
    if (pendingReload_) reloadWeapon();
    if (pendingDrop_) dropActiveWeapon();
    if (pendingChange_) changeWeapon();
    pendingReload_ = pendingDrop_ = pendingChange_ = false;
  }

  // End of the step: shot decay, reload progress, what the player sees.
  shotDecay(dt);
  if (reloading_ && w.clock().gameTime() >= reloadEnds_) finishReload();
  {
    const GameObject* view = camera_ ? &camera_->gameObject() : nullptr;
    fx_.tick(w.clock().gameTime(), dt, view ? view->position() : vec3(1e9f));
  }
  showAmmo();
  // The trigger is let go: the next dry pull clicks again.
  if (prefs.get(hooks.aimState) != kAiming && Controls::axis(w, shootButton) == 0) dryClicked_ = nullptr;
  // Game hook: whether a weapon is in hand, for the aiming and the target lock.
  prefs.set(hooks.weaponState, activeWeapon >= 1 ? kWeaponInHand : kNoWeapon);
}

void ShootBehaviour::shotDecay(float dt) {
  heat_ = std::max(0.0f, heat_ - 3 * dt);
  if (burstShotCount == 0) return;
  shotTimer_ -= dt;
  if (shotTimer_ <= 0) {
    shotTimer_ = 0;
    burstShotCount = 0;
  }
}

void ShootBehaviour::shootWeapon(int weapon) {
  if (weapon < 1 || weapon >= int(weapons.size()) || !weapons[size_t(weapon)]) return;
  InteractiveWeapon& wp = *weapons[size_t(weapon)];
  if (!aim_ || !aim_->aim || aim_->isAimBlocked()) return;
  World& w = world();
  if (reloading_ || wp.mag <= 0) {
    // The trigger finds nothing to fire: one dry click for the whole pull, however often
    // the aim asks again while it is held.
    if (dryClicked_ != &wp) play(w, source_, wp.emptySound, gameObject().position());
    dryClicked_ = &wp;
    if (wp.mag <= 0) reloadWeapon();
    return;
  }
  dryClicked_ = nullptr;
  --wp.mag;
  ++burstShotCount;
  ++shotsFired_;
  ++burstIndex_;
  shotTimer_ = wp.shotRate;
  if (wp.burstSize > 0 && burstIndex_ >= wp.burstSize) {
    shotTimer_ = std::max(wp.shotRate, wp.burstPause);
    burstIndex_ = 0;
  }

  // The shot leaves the camera through the screen centre, spread sideways.
  GameObject* view = camera_ ? &camera_->gameObject() : nullptr;
  if (!view)
    if (Camera* c = Camera::main(w)) view = &c->gameObject();
  if (!view) return;
  const float spreadDeg = wp.spread * (1 + 0.35f * std::min(heat_, 4.0f));
  heat_ += 1;
  const float side = pmath::tan(glm::radians(w.random().rangef(-spreadDeg, spreadDeg)));
  const vec3 dir = glm::normalize(view->forward() + view->right() * side);
  const vec3 origin = view->position();

  RayHit hit;
  vec3 end = origin + dir * shotRange;
  if (w.system<PhysicsWorld>().raycast(origin, dir, shotRange, hit, static_cast<uint32_t>(shotMask)) &&
      hit.object != &gameObject()) {
    end = hit.point;
    // Game hook: the hit collider's own object passes the shot on.
    const Hooks& hooks = this->hooks();
    const bool received =
        hooks.deliverHit && hooks.deliverHit(ShotHit{*hit.object, hit.point, dir, wp.bulletDamage});
    if (received) ++hits_;
    if (!received) fx_.impact(hit.point, hit.normal);
    playClipAtPoint(w, received ? bodyImpactSound : impactSoundFor(*hit.object), hit.point);
    // Holes only in what stays put: on a body that moves they would hang in the air.
    if (!received && !hit.rigidbody) fx_.hole(hit.point, hit.normal);
  }
  const GameObject& gun = wp.gameObject();
  const vec3 muzzle = wp.muzzlePoint();
  fx_.flash(muzzle, gun.rotation());
  fx_.tracer(muzzle, end);
  fx_.casing(wp.ejectionPoint(), gun.rotation(), wp.casingSize);
  play(w, source_, wp.shotSound, gameObject().position());
  if (camera_) camera_->bounceVertical(wp.recoilAngle);
  if (auto* anim = gameObject().getComponentInChildren<Animator>()) anim->setTrigger("Shoot");
  if (wp.mag == 0) reloadWeapon();
}

const AudioClip* ShootBehaviour::impactSoundFor(const GameObject& surface) const {
  if (!surface.tag.empty())
    for (size_t i = 0; i < impactTags.size() && i < impactSounds.size(); ++i)
      if (impactTags[i] == surface.tag) return impactSounds[i];
  return impactSound;
}

void ShootBehaviour::reloadWeapon() {
  InteractiveWeapon* wp = active();
  if (!wp || reloading_ || !wp->canReload()) return;
  reloading_ = true;
  reloadEnds_ = world().clock().gameTime() + wp->reloadTime;
  play(world(), source_, wp->reloadSound, gameObject().position());
  if (auto* anim = gameObject().getComponentInChildren<Animator>()) anim->setTrigger("Reload");
}

void ShootBehaviour::finishReload() {
  reloading_ = false;
  if (InteractiveWeapon* wp = active()) wp->refill();
}

void ShootBehaviour::addWeapon(InteractiveWeapon* wp) {
  if (!wp || wp->held()) return;
  if (weapons.size() < 3) weapons.resize(3, nullptr);
  const size_t slot = size_t(std::clamp(wp->weaponType, 1, int(weapons.size()) - 1));
  if (InteractiveWeapon* old = weapons[slot]; old && old != wp) {
    weapons[slot] = nullptr;
    old->onDropped(wp->gameObject().position());
  }
  weapons[slot] = wp;
  wp->onPicked(*this, alive(weaponHolder) ? *weaponHolder : gameObject());
  activeWeapon = int(slot);
  reloading_ = false;
  play(world(), source_, wp->pickSound, gameObject().position());
}

void ShootBehaviour::dropActiveWeapon() {
  InteractiveWeapon* wp = active();
  if (!wp) return;
  weapons[size_t(activeWeapon)] = nullptr;
  reloading_ = false;
  const GameObject& o = gameObject();
  wp->onDropped(o.position() + o.forward() * 0.9f);
  activeWeapon = 0;
  for (size_t i = 1; i < weapons.size(); ++i)
    if (weapons[i]) {
      activeWeapon = int(i);
      break;
    }
}

void ShootBehaviour::changeWeapon() {
  const int n = int(weapons.size());
  for (int step = 1; step < n; ++step) {
    int i = 1 + (std::max(activeWeapon, 1) - 1 + step) % (n - 1);
    if (i != activeWeapon && weapons[size_t(i)]) {
      activeWeapon = i;
      reloading_ = false;
      return;
    }
  }
}

void ShootBehaviour::showAmmo() {
  if (!alive(ammoLabel)) return;
  InteractiveWeapon* wp = active();
  if (ammoLabel->activeSelf() != (wp != nullptr)) ammoLabel->setActive(wp != nullptr);
  if (!wp) return;
  if (auto* l = ammoLabel->getComponent<Label>()) {
    // Built in a kept buffer: the label is refreshed every frame while a weapon is held.
    std::string& t = ammoText_;
    t.assign(wp->label).append("  ").append(std::to_string(wp->mag)).append(" / ");
    t.append(std::to_string(wp->totalBullets));
    if (reloading_) t += "  RELOADING";
    if (l->text != t) l->text.assign(t);
  }
}

}  // namespace tz::shooter
