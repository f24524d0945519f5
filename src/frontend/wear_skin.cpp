/*
 * Reads the stored index once, at creation, and puts that texture on the renderer's material; a
 * missing renderer or a null entry changes nothing.
 */
#include "frontend/wear_skin.h"

#include "engine/prefs.h"
#include "engine/registry.h"
#include "engine/render.h"
#include "engine/world.h"
#include "state/keys.h"

namespace tz {

static Registrar<WearSkin> reg("WearSkin");

void WearSkin::create() {
  auto* renderer = gameObject().getComponent<MeshRenderer>();
  const int v = world().prefs().get(keys::kCarSelectedNow);
  if (renderer && v >= 0 && size_t(v) < skins.size() && skins[size_t(v)])
    renderer->material().setTexture("_MainTex", skins[size_t(v)]);
}

}  // namespace tz
