/*
 * Looks up the tagged player once at creation, replacing any target set before, and measures the
 * range afresh each frame.
 */
#include "level/lookatplayer.h"

#include "engine/registry.h"
#include "engine/world.h"

namespace tz {
namespace {
Registrar<lookatplayer> reg("lookatplayer");
}

void lookatplayer::create() { target = world().findWithTag("Player"); }

void lookatplayer::update() {
  if (!alive(target)) return;
  if (glm::distance(target->position(), gameObject().position()) <= kRange)
    gameObject().lookAt(target->position(), kUp);
}

}  // namespace tz
