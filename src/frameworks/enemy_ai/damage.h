#pragma once
#include "engine/component.h"
#include "engine/math.h"

namespace tz::ai {

// Physics layers the framework's queries care about.
inline constexpr int kCharacterCapsuleLayer = 8;  // movement capsules: shots go through to the body parts
inline constexpr int kBodyPartLayer = 9;
inline constexpr uint32_t kShotMask = ~(1u << kCharacterCapsuleLayer);

struct Damage {
  float amount = 0;
  vec3 point{0};
  vec3 direction{0, 0, 1};
  GameObject* source = nullptr;  // the shooter
};

// Anything that projectiles and shots can hurt.
class Damageable : public Component {
 public:
  virtual void applyDamage(const Damage& d) = 0;
};

// The framework's own health of a character. An immortal character keeps taking
// damage without ever dying (the game keeps the player's real health itself).
class AICharacterHealth : public Damageable {
 public:
  static void describe(auto& b) {
    b.field("health", &AICharacterHealth::health).field("immortal", &AICharacterHealth::immortal);
  }
  float health = 100;
  bool immortal = false;
  int damageTaken = 0;  // accepted damages, for diagnostics
  bool alive() const { return immortal || health > 0; }
  void applyDamage(const Damage& d) override;
};

class AIRagdoll;

// A body part (head, torso, limb collider) that hands damage to its character's ragdoll.
class AIRagdollPart : public Damageable {
 public:
  static void describe(auto& b) {
    b.field("ragdoll", &AIRagdollPart::ragdoll).field("multiplier", &AIRagdollPart::multiplier);
  }
  AIRagdoll* ragdoll = nullptr;  // found among the parents when not set
  float multiplier = 1;
  void create() override;
  void applyDamage(const Damage& d) override;
};

enum class RagdollState { Animated = 0, Ragdolled = 1 };

// A character's ragdoll: its body parts take hits only in the ragdolled state, and at
// most one hit per busy window reaches the character.
class AIRagdoll : public Component {
 public:
  static void describe(auto& b) {
    b.field("character", &AIRagdoll::character)
        .field("state", &AIRagdoll::state)
        .field("busyTime", &AIRagdoll::busyTime)
        .op("endBusy", &AIRagdoll::endBusy);
  }
  AICharacterHealth* character = nullptr;  // found on this object when not set
  RagdollState state = RagdollState::Ragdolled;
  float busyTime = 0.2f;
  bool busy() const { return busy_; }

  void create() override;
  // True when the damage was accepted and passed on to the character.
  bool acceptDamage(const Damage& d);
  void endBusy() { busy_ = false; }

 private:
  bool busy_ = false;
};

}  // namespace tz::ai
