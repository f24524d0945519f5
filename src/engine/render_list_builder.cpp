#include "engine/render_list_builder.h"

#include "engine/render.h"
#include "engine/world.h"

namespace tz {

void RenderListBuilder::build(World& w, RenderList& out) {
  out.lights.clear();
  out.skinPalette.clear();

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

  // The renderer shades with one light, the first in the scene.
  if (Light* light = w.findComponent<Light>()) {
    glm::vec3 dir = light->gameObject().forward();
    dir = glm::length(dir) < 1e-4f ? glm::vec3(0, -1, 0) : glm::normalize(dir);
    out.lights.push_back({dir, light->color, light->intensity, light->ambient});
  }

  // Nothing of the scene shows without a camera.
  count_ = 0;
  if (cam)
    for (auto& o : w.objects())
      if (!o->parent()) walk(*o, glm::mat4(1), out);
  out.items.resize(count_);
}

namespace {

// translate × rotate × scale without the two full matrix products (the same values).
glm::mat4 localMatrix(const GameObject& o) {
  glm::mat4 m = glm::mat4_cast(o.localRotation);
  m[0] *= o.localScale.x;
  m[1] *= o.localScale.y;
  m[2] *= o.localScale.z;
  m[3] = glm::vec4(o.localPosition, 1);
  return m;
}

}  // namespace

// Top down, so each object's world matrix is made once from its parent's.
void RenderListBuilder::walk(const GameObject& o, const glm::mat4& parentWorld, RenderList& out) {
  if (o.destroyed() || !o.activeSelf()) return;
  const glm::mat4 world = parentWorld * localMatrix(o);
  for (auto& comp : o.components()) {
    MeshRenderer* mr = meshRenderers_.as(comp.get());
    if (!mr || !mr->enabled || !mr->visible) continue;
    if (count_ == out.items.size()) out.items.emplace_back();
    RenderItem& it = out.items[count_++];
    const Material& m = mr->drawnMaterial();
    it.mesh = mr->mesh;  // reuses the slot's buffer
    it.material = RenderMaterial{};
    it.material.baseColor = m.color;
    it.material.baseColorMap = m.mainTexture();
    it.world = world;
    it.castShadows = mr->castShadows;
    it.paletteOffset = it.paletteCount = 0;
  }
  for (const GameObject* ch : o.children()) walk(*ch, world, out);
}

}  // namespace tz
