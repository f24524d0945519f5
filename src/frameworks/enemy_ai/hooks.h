#pragma once
#include <functional>

#include "engine/hook_set.h"
#include "engine/math.h"
#include "engine/world.h"
#include "frameworks/enemy_ai/damage.h"

namespace tz::ai {

class AIRagdoll;

// A projectile contact that used up bullet life: it went on through the object,
// ricocheted off it or ended there.
struct ProjectileContact {
  GameObject& object;  // what was hit
  vec3 point;
  GameObject* shooter;
};

// Where the game plugs its rules into the enemy AI: one set per world, made on first
// use, filled by the binder the game installs once (docs/frameworks.md). Unset members
// do nothing.
class Hooks : public HookSet<Hooks> {
 public:
  explicit Hooks(World& w) { bind(w, *this); }

  // After the contact's damage and outcome, once per contact of a projectile that is
  // destroyed on contact and carries bullet life, whatever it hit.
  std::function<void(const ProjectileContact&)> projectileContact;
  // After a ragdoll accepted a damage and passed it on to its character.
  std::function<void(AIRagdoll&, const Damage&)> ragdollDamageAccepted;
  // True while no enemy may fire yet (the game's opening moments); they still move and aim.
  std::function<bool()> holdFire;
};

}  // namespace tz::ai
