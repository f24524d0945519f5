#include "engine/render_list_builder.h"

#include "engine/render.h"
#include "engine/world.h"

namespace tz {

void buildRenderList(World& w, RenderList& out) {
  out.lights.clear();
  out.skinPalette.clear();
  size_t n = 0;

  Camera* cam = Camera::main(w);
  out.hasCamera = cam != nullptr;
  if (cam) {
    RenderCamera& c = out.camera;
    c.position = cam->gameObject().position() + cam->shakeOffset;
    c.rotation = cam->gameObject().rotation() * quatFromEuler(cam->shakeEuler);
    c.fieldOfView = cam->fieldOfView;
    c.nearClip = cam->nearClip;
    c.farClip = cam->farClip;
    c.background = cam->background;
    c.fogDensity = cam->fogDensity;
  } else {
    out.camera = RenderCamera{};
  }

  for (auto& o : w.objects()) {
    if (o->destroyed() || !o->activeInHierarchy()) continue;
    for (auto& comp : o->components()) {
      if (auto* light = dynamic_cast<Light*>(comp.get())) {
        glm::vec3 dir = o->forward();
        dir = glm::length(dir) < 1e-4f ? glm::vec3(0, -1, 0) : glm::normalize(dir);
        out.lights.push_back({dir, light->color, light->intensity, light->ambient});
        continue;
      }
      // Nothing of the scene shows without a camera.
      auto* mr = cam ? dynamic_cast<MeshRenderer*>(comp.get()) : nullptr;
      if (!mr || !mr->enabled || !mr->visible) continue;
      if (n == out.items.size()) out.items.emplace_back();
      RenderItem& it = out.items[n++];
      const Material& m = mr->drawnMaterial();
      it.mesh = mr->mesh;  // reuses the slot's buffer
      it.material = RenderMaterial{};
      it.material.baseColor = m.color;
      it.material.baseColorMap = m.mainTexture();
      it.world = o->localToWorld();
      it.castShadows = mr->castShadows;
      it.paletteOffset = it.paletteCount = 0;
    }
  }
  out.items.resize(n);
}

}  // namespace tz
