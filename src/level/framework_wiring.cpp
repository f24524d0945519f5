// The game's rules in the frameworks' hooks: the shot reaching an enemy's receiver, the
// aim and weapon states in the store, the player's losses to projectiles and ragdolls.
// The launcher's camera shake needs no wiring: CameraShake is the effects' CameraShaker.
// docs/frameworks.md lists every hook.
#include "level/framework_wiring.h"

#include "ads/ad_initialize.h"
#include "engine/animator.h"
#include "engine/prefs.h"
#include "frameworks/enemy_ai/hooks.h"
#include "frameworks/shooter/hooks.h"
#include "level/enemy_health.h"
#include "level/hit_feedback.h"
#include "state/keys.h"
#include "state/platform_keys.h"
#include "state/selected_level.h"

namespace tz {
namespace {

template <class R>
EnemyDamageReceiver* receiverOf(const GameObject& o) {
  return o.getComponent<R>();  // a kind derived from R counts as R
}

template <class... R>
EnemyDamageReceiver* firstReceiver(const GameObject& o) {
  EnemyDamageReceiver* found = nullptr;
  ((found = receiverOf<R>(o)) || ...);
  return found;
}

// The weapon states the target lock reads are the game's flags.
static_assert(shooter::kWeaponInHand == keys::kFlagOn);

// What the player sees and hears of a hit: the rules above are done by then.
void feelHit(World& w, GameObject& hitObject, float before, float after) {
  if (before <= 0) return;  // a fallen enemy takes shots without a word
  if (auto* anim = hitObject.getComponentInParent<Animator>()) anim->setTrigger("Hit");
  if (HitFeedback* fb = HitFeedback::of(w)) fb->confirmHit(after <= 0);
}

void bindShooter(World& w, shooter::Hooks& h) {
  h.aimState = keys::kAimOnHa;
  h.weaponState = keys::kWeaponPick;
  h.lookSensitivity = platform_keys::kLookSensitivity;
  h.invertLook = platform_keys::kInvertY;
  h.deliverHit = [&w](const shooter::ShotHit& hit) {
    EnemyDamageReceiver* r = shotReceiver(hit.object);
    if (!r) return false;
    const Key<float> health = keys::kCurHealthEnemy.at(r->slot());
    const float before = w.prefs().get(health);
    r->takeDamage(hit.point, hit.direction, hit.damage);
    feelHit(w, hit.object, before, w.prefs().get(health));
    return true;
  };
}

void hurtFrom(World& w, const GameObject* shooter) {
  if (!alive(shooter)) return;
  if (HitFeedback* fb = HitFeedback::of(w)) fb->hurtFrom(shooter->position());
}

void losePlayerHealth(World& w, float amount) {
  Prefs& p = w.prefs();
  p.set(keys::kCurHealth, p.get(keys::kCurHealth) - amount);
}

void bindEnemyAi(World& w, ai::Hooks& h) {
  // Every contact that used up bullet life costs the player, whatever was hit.
  h.projectileContact = [&w](const ai::ProjectileContact& c) {
    losePlayerHealth(w, 0.4f);
    hurtFrom(w, c.shooter);
  };
  // An accepted ragdoll hit costs the player by the selected level.
  h.ragdollDamageAccepted = [&w](ai::AIRagdoll&, const ai::Damage& d) {
    const int level = SelectedLevel::value();
    losePlayerHealth(w, level <= 2 ? 5.0f : level <= 5 ? 7.0f : 10.0f);
    hurtFrom(w, d.source);
  };
  // Nobody shoots while the briefing card is up: the player has not started yet.
  h.holdFire = [&w] { return w.findComponent<startpanels>() != nullptr; };
}

// Installed before main(); a framework reads its binder only when a world first asks for
// its hooks, so the order of static initialisers does not matter.
struct Install {
  Install() {
    shooter::Hooks::setBinder(&bindShooter);
    ai::Hooks::setBinder(&bindEnemyAi);
  }
} install;

}  // namespace

EnemyDamageReceiver* shotReceiver(const GameObject& o) {
  return firstReceiver<HealthManager, HealthManager1, HealthManager2, HealthManager3, HealthManager4,
                       HealthManager5, HealthManager6, HealthManager7, HealthManager8, HealthManager9,
                       HealthManager10, HealthManager11, HealthManager12, HealthManager13, HealthManager14,
                       HealthManager15>(o);
}

}  // namespace tz
