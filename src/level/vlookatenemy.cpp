#include "level/vlookatenemy.h"

#include <limits>

#include "engine/prefs.h"
#include "engine/registry.h"
#include "engine/render.h"
#include "engine/world.h"
#include "level/enemy_health.h"
#include "state/keys.h"

namespace tz {
namespace {
Registrar<vlookatenemy> reg("vlookatenemy");
}

void vlookatenemy::create() {
  if (!detachOnStart) return;
  parent = gameObject().parent();
  gameObject().setParent(nullptr, true);
}

void vlookatenemy::fixedUpdate() {
  World& w = world();
  Prefs& p = w.prefs();
  if (p.get(keys::kTargetLocking) != "targetlock" || p.get(keys::kWeaponPick) != keys::kFlagOn) return;

  GameObject& o = gameObject();
  const vec3 here = o.position();
  GameObject* nearest = nullptr;
  float best = std::numeric_limits<float>::infinity();
  for (Enemy* e : Enemy::all(w)) {
    if (!e->findable()) continue;
    vec3 d = e->gameObject().position() - here;
    float d2 = glm::dot(d, d);
    if (d2 < best) {  // of equal distances the first found stays
      best = d2;
      nearest = &e->gameObject();
    }
  }
  if (!nearest) return;
  const vec3 enemy = nearest->position();
  dist = glm::distance(enemy, here);
  if (dist > kLockRange) return;

  if (alignUp && alive(parent)) o.setPosition(parent->position() + kUp * height);
  vec3 dir = enemy - o.position();
  dir.y = 0;
  // Straight above or below there is no way to face: keep the current heading.
  if (glm::dot(dir, dir) < 1e-10f) return;
  const quat look = lookRotation(dir, kUp);

  if (useSmoothRotation) {
    o.setRotation(slerpClamped(o.rotation(), look, 4 * float(w.clock().fixedDeltaTime())));
    vec3 e = o.eulerAngles();
    o.setEulerAngles({justY ? 0 : e.x, e.y, 0});
  } else {
    vec3 e = eulerFromQuat(look);
    o.setEulerAngles({justY ? 0 : e.x, e.y, 0});
  }
}

}  // namespace tz
