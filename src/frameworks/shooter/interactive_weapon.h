#pragma once
#include <string>

#include "engine/component.h"
#include "engine/euler_cache.h"
#include "engine/field_codec.h"

namespace tz::shooter {

class ShootBehaviour;

// A weapon lying in the level or held by the player. Lying, it turns slowly and offers
// itself for pick-up while the player stands within its pick radius.
class InteractiveWeapon : public Component {
 public:
  static void describe(auto& b) {
    b.field("label", &InteractiveWeapon::label)
        .field("weaponType", &InteractiveWeapon::weaponType)
        .field("bulletDamage", &InteractiveWeapon::bulletDamage)
        .field("shotRate", &InteractiveWeapon::shotRate)
        .field("burstSize", &InteractiveWeapon::burstSize)
        .field("burstPause", &InteractiveWeapon::burstPause)
        .field("spread", &InteractiveWeapon::spread)
        .field("recoilAngle", &InteractiveWeapon::recoilAngle)
        .field("magazineSize", &InteractiveWeapon::magazineSize)
        .field("mag", &InteractiveWeapon::mag)
        .field("totalBullets", &InteractiveWeapon::totalBullets)
        .field("reloadTime", &InteractiveWeapon::reloadTime)
        .field("pickRadius", &InteractiveWeapon::pickRadius)
        .field("shotSound", &InteractiveWeapon::shotSound)
        .field("reloadSound", &InteractiveWeapon::reloadSound)
        .field("pickSound", &InteractiveWeapon::pickSound)
        .field("emptySound", &InteractiveWeapon::emptySound)
        .field("holdOffset", &InteractiveWeapon::holdOffset)
        .field("holdEuler", &InteractiveWeapon::holdEuler)
        .field("muzzle", &InteractiveWeapon::muzzle)
        .field("casingSize", &InteractiveWeapon::casingSize)
        .field("pickupHUD", &InteractiveWeapon::pickupHud)
        .field("picknuttonnew", &InteractiveWeapon::pickButtonNew);
  }
  std::string label = "RIFLE";
  int weaponType = 1;  // the inventory slot: 1 long gun, 2 short gun
  float bulletDamage = 20;
  float shotRate = 0.12f;  // seconds before the next shot may start
  int burstSize = 0;       // 0: no bursts; else shots before a pause
  float burstPause = 0.3f;
  float spread = 0.6f;  // degrees either side
  float recoilAngle = 0.8f;
  int magazineSize = 30;
  int mag = 30;
  int totalBullets = 120;  // rounds besides the magazine
  float reloadTime = 1.6f;
  float pickRadius = 1.4f;
  const AudioClip* shotSound = nullptr;
  const AudioClip* reloadSound = nullptr;
  const AudioClip* pickSound = nullptr;
  const AudioClip* emptySound = nullptr;
  vec3 holdOffset{0.25f, 1.25f, 0.35f};  // in the holder, whose -y runs down the arm
  vec3 holdEuler{0, 0, 0};
  GameObject* muzzle = nullptr;
  vec2 casingSize{0.01f, 0.02f};        // diameter and length in metres: a 9 mm casing
  GameObject* pickupHud = nullptr;      // the framework's pick-up display (a Label)
  GameObject* pickButtonNew = nullptr;  // the game's touch button for picking up
  bool pickable = false;

  void create() override;
  void update() override;
  // Held and aimed: points the barrel at the crosshair's target, after the arm's pose.
  void lateUpdate() override;

  ShootBehaviour* owner() const { return owner_; }
  bool held() const { return owner_ != nullptr; }
  // The inventory takes or lets go of the weapon.
  void onPicked(ShootBehaviour& by, GameObject& holder);
  void onDropped(vec3 where);
  vec3 muzzlePoint() const;
  // Where casings leave: the right of the receiver, between grip and muzzle.
  vec3 ejectionPoint() const;
  bool canReload() const { return mag < magazineSize && totalBullets > 0; }
  void refill();

 private:
  void showPickup(bool on);
  void takePlayer(GameObject* player);
  ShootBehaviour* owner_ = nullptr;
  GameObject* player_ = nullptr;
  ShootBehaviour* playerShooter_ = nullptr;
  double dropTime_ = -1;
  float spin_ = 0;
  float baseY_ = 0;
  EulerCache holdTurn_;
};

}  // namespace tz::shooter
