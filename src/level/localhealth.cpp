#include "level/localhealth.h"

#include "audio/bgsoundscript.h"
#include "engine/animator.h"
#include "engine/prefs.h"
#include "engine/registry.h"
#include "engine/ui.h"
#include "engine/world.h"
#include "state/keys.h"

namespace tz {

static Registrar<localhealth> reg("localhealth");

void localhealth::create() {
  oneTimed = true;
  world().prefs().set(keys::kCurHealth, 100);
  // Without a "playerhealth" object the bar stays as the scene left it; the death is
  // still handled.
  if (GameObject* o = world().findWithTag("playerhealth")) {
    playerHealth = o;
    healthBar = o->getComponent<Slider>();
  }
}

void localhealth::update() {
  if (healthBar) damagePlayer();
  Prefs& p = world().prefs();
  if (p.get(keys::kCurHealth) <= 0 && oneTimed) {
    if (alive(playerDeathRig)) {
      playerDeathRig->setActive(true);
      if (alive(playerCall)) {
        playerDeathRig->setPosition(playerCall->position());
        playerDeathRig->setRotation(playerCall->rotation());
      }
    }
    oneTimed = false;
    p.set(keys::kDeadZone, keys::kFlagOn);
    if (alive(playerDeathRig))
      if (auto* anim = playerDeathRig->getComponent<Animator>()) anim->setBool("isDead", true);
    if (alive(playerCall)) playerCall->setActive(false);
    if (auto* snd = Bgsoundscript::Instance()) snd->failedSoundPlayed();
  }
}

void localhealth::damagePlayer() {
  if (healthBar) healthBar->value = world().prefs().get(keys::kCurHealth);
}

}  // namespace tz
