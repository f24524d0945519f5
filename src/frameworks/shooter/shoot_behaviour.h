#pragma once
#include <string>
#include <vector>

#include "engine/component.h"
#include "frameworks/shooter/controls.h"
#include "frameworks/shooter/shot_fx.h"

namespace tz {
class AudioSource;
}

namespace tz::shooter {

class AimBehaviour;
class Hooks;
class InteractiveWeapon;
class OrbitCamera;

// The player's weapons: the inventory (slot 0 is "no weapon"), weapon change, reload,
// drop, and the shot. In this game aiming fires: the fire control never starts a shot.
class ShootBehaviour : public Component {
 public:
  static void describe(auto& b) {
    b.field("weapons", &ShootBehaviour::weapons)
        .field("activeWeapon", &ShootBehaviour::activeWeapon)
        .field("shootButton", &ShootBehaviour::shootButton)
        .field("pickButton", &ShootBehaviour::pickButton)
        .field("reloadButton", &ShootBehaviour::reloadButton)
        .field("dropButton", &ShootBehaviour::dropButton)
        .field("changeButton", &ShootBehaviour::changeButton)
        .field("shotMask", &ShootBehaviour::shotMask)
        .field("shotRange", &ShootBehaviour::shotRange)
        .field("weaponHolder", &ShootBehaviour::weaponHolder)
        .field("ammoLabel", &ShootBehaviour::ammoLabel)
        .field("impactSound", &ShootBehaviour::impactSound)
        .field("impactTags", &ShootBehaviour::impactTags)
        .field("impactSounds", &ShootBehaviour::impactSounds)
        .field("bodyImpactSound", &ShootBehaviour::bodyImpactSound)
        .op("ReloadWeapon", &ShootBehaviour::reloadWeapon)
        .op("DropActiveWeapon", &ShootBehaviour::dropActiveWeapon)
        .op("ChangeWeapon", &ShootBehaviour::changeWeapon)
        .op("PickUp", &ShootBehaviour::pickUp);
  }
  std::vector<InteractiveWeapon*> weapons{nullptr, nullptr, nullptr};
  int activeWeapon = 0;
  bool isShooting = false;
  int burstShotCount = 0;
  std::string shootButton = "Fire1";
  std::string pickButton = "Pick";
  std::string reloadButton = "Reload";
  std::string dropButton = "Drop";
  std::string changeButton = "Change";
  int shotMask = static_cast<int>(kDefaultShotMask);
  float shotRange = 500;
  GameObject* weaponHolder = nullptr;      // where a held weapon sits; the player when not set
  GameObject* ammoLabel = nullptr;         // "12 / 90" while armed
  const AudioClip* impactSound = nullptr;  // where a shot lands on anything but a receiver
  // Surfaces that answer a shot in their own voice: the hit object's tag picks the clip
  // of the same place in impactSounds; other surfaces sound impactSound.
  std::vector<std::string> impactTags;
  std::vector<const AudioClip*> impactSounds;
  const AudioClip* bodyImpactSound = nullptr;  // where a shot lands on a receiver

  void create() override;
  void update() override;

  void shootWeapon(int weapon);
  void reloadWeapon();
  void dropActiveWeapon();
  void changeWeapon();
  // Takes a weapon from the level into its slot; one already in that slot is dropped.
  void addWeapon(InteractiveWeapon* w);
  // The pick control went down this frame (one weapon takes each press).
  bool pickPressed();
  // The on-screen pick button: counts as a press of the pick control in the next frame.
  void pickUp() { pickRequested_ = true; }
  void consumePick() { pickConsumedFrame_ = pickFrame_; }

  InteractiveWeapon* active() const;
  // Where the crosshair lies in the world this frame: what the centre ray of the view
  // meets, never nearer than a few metres so a held barrel does not swing across the view.
  vec3 aimTarget();
  bool isReloading() const { return reloading_; }
  int shotsFired() const { return shotsFired_; }
  const ShotFx& effects() const { return fx_; }
  int hits() const { return hits_; }
  AimBehaviour* aimBehaviour() const { return aim_; }

 private:
  void shotDecay(float dt);
  void finishReload();
  void showAmmo();
  const AudioClip* impactSoundFor(const GameObject& surface) const;
  const Hooks& hooks();

  static constexpr size_t kAmmoTextRoom = 48;
  std::string ammoText_;
  Hooks* hooks_ = nullptr;
  AimBehaviour* aim_ = nullptr;
  OrbitCamera* camera_ = nullptr;
  AudioSource* source_ = nullptr;
  ShotFx fx_;
  float shotTimer_ = 0;
  float heat_ = 0;  // recent shots widen the spread
  bool pendingReload_ = false, pendingDrop_ = false, pendingChange_ = false;
  int burstIndex_ = 0;
  bool reloading_ = false;
  double reloadEnds_ = 0;
  PressEdge reloadEdge_, dropEdge_, changeEdge_, pickEdge_;
  int64_t pickFrame_ = -1, pickCheckedFrame_ = -1, pickConsumedFrame_ = -2;
  int shotsFired_ = 0, hits_ = 0;
  vec3 aimTarget_{0};
  int64_t aimTargetFrame_ = -1;
  bool pickRequested_ = false;
  const InteractiveWeapon* dryClicked_ = nullptr;  // clicked empty in the current pull
};

}  // namespace tz::shooter
