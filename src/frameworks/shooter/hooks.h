#pragma once
#include <cstdint>
#include <functional>

#include "engine/hook_set.h"
#include "engine/math.h"
#include "engine/pref_key.h"
#include "engine/world.h"

namespace tz::shooter {

// A shot ray that met an object other than the shooter.
struct ShotHit {
  GameObject& object;  // carries the hit collider
  vec3 point;
  vec3 direction;  // unit
  float damage;    // the weapon's bulletDamage
};

// Values of the published aim and weapon states.
inline constexpr int32_t kAiming = 1, kNotAiming = 0;
inline constexpr int32_t kWeaponInHand = 10, kNoWeapon = 0, kAimSwitchingOff = 1;

// Where the game plugs its rules into the shooter: one set per world, made on first use.
// A new set is filled by the binder the game installs once (docs/frameworks.md); tests
// may replace any member of a world's set.
class Hooks : public HookSet<Hooks> {
 public:
  explicit Hooks(World& w) { bind(w, *this); }

  // Hands a shot hit to whatever on the hit object takes damage; true when something
  // did. Unbound, shots only leave marks.
  std::function<bool(const ShotHit&)> deliverHit;
  // Keys of the store under which the aiming and shooting behaviours publish their
  // states and read them back. The game points them at its own keys.
  Key<int32_t> aimState{"shooter.aim"};
  Key<int32_t> weaponState{"shooter.weapon"};
  // The player's look settings: a factor on the look input and, at 1, an inverted
  // vertical look. Missing keys mean 1 and not inverted.
  Key<float> lookSensitivity{"shooter.lookSensitivity"};
  Key<int32_t> invertLook{"shooter.invertLook"};
};

}  // namespace tz::shooter
