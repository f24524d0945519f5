/*
 * Goes through the world's enemies each frame, skips those not findable and takes the smallest
 * squared distance from its own object, which needs no square root.
 */
#include "level/find_closest.h"

#include <limits>

#include "engine/registry.h"
#include "engine/world.h"
#include "level/enemy_health.h"

namespace tz {
namespace {
Registrar<FindClosest> reg("FindClosest");
}

void FindClosest::update() {
  const vec3 here = gameObject().position();
  float best = std::numeric_limits<float>::infinity();
  for (Enemy* e : Enemy::all(world())) {
    if (!e->findable()) continue;
    vec3 d = e->gameObject().position() - here;
    best = std::min(best, glm::dot(d, d));
  }
  (void)best;
}

}  // namespace tz
