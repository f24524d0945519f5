/*
 * A hit on a body part is scaled there, then offered to the ragdoll, which forwards it to the
 * character's health, sets the animator's hit trigger and tells the game. Hits on a dead character
 * stop at the part.
 */
#include "frameworks/enemy_ai/damage.h"

#include "engine/animator.h"
#include "engine/registry.h"
#include "engine/world.h"
#include "frameworks/enemy_ai/hooks.h"

namespace tz::ai {

static Registrar<AICharacterHealth> r1("AICharacterHealth");
static Registrar<AIRagdollPart> r2("AIRagdollPart");
static Registrar<AIRagdoll> r3("AIRagdoll");

void AICharacterHealth::applyDamage(const Damage& d) {
  ++damageTaken;
  if (!immortal) health -= d.amount;
}

void AIRagdollPart::create() {
  if (!ragdoll) ragdoll = gameObject().getComponentInParent<AIRagdoll>();
}

void AIRagdollPart::applyDamage(const Damage& d) {
  if (!ragdoll) ragdoll = gameObject().getComponentInParent<AIRagdoll>();
  if (!ragdoll || !ragdoll->character || !ragdoll->character->alive()) return;
  Damage scaled = d;
  // Works on a copy: a hit of 10 on a part with multiplier 2 arrives as 20.
  scaled.amount *= multiplier;
  ragdoll->acceptDamage(scaled);
}

void AIRagdoll::create() {
  if (!character) character = gameObject().getComponent<AICharacterHealth>();
}

bool AIRagdoll::acceptDamage(const Damage& d) {
  if (!isActiveAndEnabled() || state != RagdollState::Ragdolled || !character || busy_) return false;
  // Set before the damage goes out, so a hit arriving meanwhile is refused until endBusy runs,
  // busyTime later.
  busy_ = true;
  character->applyDamage(d);
  invoke("endBusy", busyTime);
  if (auto* anim = gameObject().getComponent<Animator>()) anim->setTrigger("Hit");

  // Game hook: the game's ragdoll rule.
  if (auto& hook = Hooks::of(world()).ragdollDamageAccepted) hook(*this, d);
  return true;
}

}  // namespace tz::ai
