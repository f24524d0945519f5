#include "frontend/change_texture.h"

#include "engine/prefs.h"
#include "engine/registry.h"
#include "engine/render.h"
#include "engine/scene_service.h"
#include "engine/world.h"
#include "frontend/gui_managers.h"
#include "state/keys.h"
#include "state/scene_names.h"

namespace tz {

static Registrar<changetexture> regChangetexture("changetexture");
static Registrar<changetextureColor> regChangetextureColor("changetextureColor");

namespace {
constexpr const char* kMainTex = "_MainTex";
constexpr int kSkins = 20;
}  // namespace

void changetexture::create() { renderer = gameObject().getComponent<MeshRenderer>(); }

void changetexture::apply(size_t k) {
  if (renderer && k < mainTexture.size()) renderer->material().setTexture(kMainTex, mainTexture[k]);
}

void changetexture::select(int v) {
  if (v >= 0 && v < kSkins) apply(static_cast<size_t>(v));
}

void changetexture::update() {
  const std::string& scene = world().scenes().currentName();
  if (scene == scenes::kCarSelection) select(world().prefs().get(keys::kCarSelected));
  if (scene == scenes::kLevels) select(world().prefs().get(keys::kCarSelectedNow));
}

void changetextureColor::create() {
  renderer = gameObject().getComponent<MeshRenderer>();
  int level = GuiManagers::lvlNumber;
  if (level >= 1 && level <= 2000) apply(static_cast<size_t>((level - 1) % 10));
}

void changetextureColor::apply(size_t k) {
  if (renderer && k < mainTexture.size()) renderer->sharedMaterial().setTexture(kMainTex, mainTexture[k]);
}

void changetextureColor::step(size_t k, const char* next) {
  apply(k);
  // Calls the next operation by its registered name after the delay.
  invoke(next, 3.0);
}

}  // namespace tz
