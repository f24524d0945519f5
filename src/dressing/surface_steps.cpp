#include "dressing/surface_steps.h"

#include "engine/physics/physics.h"
#include "engine/registry.h"
#include "engine/world.h"

namespace tz {

static Registrar<SurfaceSteps> reg("SurfaceSteps");

const AudioClip* SurfaceSteps::under(GameObject& character, size_t slot) {
  // Most characters carry no sets: no ray for them.
  bool any = false;
  for (const auto& c : character.components())
    if (dynamic_cast<const SurfaceSteps*>(c.get())) any = true;
  if (!any) return nullptr;

  RayFilter f;
  f.ignore.push_back(&character);
  RayHit hit;
  // From above the origin: a character sunk a little into the ground still finds it.
  const vec3 from = character.position() + vec3(0, kProbeDepth, 0);
  if (!character.world().system<PhysicsWorld>().raycast(from, vec3(0, -1, 0), 2 * kProbeDepth, hit, ~0u,
                                                        false, &f))
    return nullptr;
  const std::string& surface = hit.object->tag;
  if (surface.empty()) return nullptr;
  for (const auto& c : character.components()) {
    auto* s = dynamic_cast<const SurfaceSteps*>(c.get());
    if (s && s->enabled && s->surfaceTag == surface)
      return slot < s->stepClips.size() ? s->stepClips[slot] : nullptr;
  }
  return nullptr;
}

}  // namespace tz
