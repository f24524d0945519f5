#include "engine/render_list_builder.h"

#include "engine/model/model_animator.h"
#include "engine/model/pose.h"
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
    if (mr->model()) {
      addModel(o, *mr, world, out);
      continue;
    }
    RenderItem& it = next(out);
    const Material& m = mr->drawnMaterial();
    it.mesh = mr->mesh;  // reuses the slot's buffer
    it.material = RenderMaterial{};
    it.material.baseColor = m.color;
    it.material.baseColorMap = m.mainTexture();
    it.world = world;
    it.castShadows = mr->castShadows;
    it.paletteOffset = it.paletteCount = 0;
    it.primitive = nullptr;
  }
  for (const GameObject* ch : o.children()) walk(*ch, world, out);
}

RenderItem& RenderListBuilder::next(RenderList& out) {
  if (count_ == out.items.size()) out.items.emplace_back();
  return out.items[count_++];
}

const std::vector<glm::mat4>& RenderListBuilder::restNodes(const Model& m) {
  auto [it, added] = restNodes_.try_emplace(&m);
  if (added) nodeMatrices(m, restPose(m), it->second);
  return it->second;
}

// One item per primitive of each mesh node. Skinned nodes take the palette of the
// object's ModelAnimator when it shows this model, else they are drawn at rest.
void RenderListBuilder::addModel(const GameObject& o, MeshRenderer& mr, const glm::mat4& world,
                                 RenderList& out) {
  const Model& m = *mr.model();
  ModelAnimator* animator = nullptr;
  for (auto& c : o.components())
    if (auto* a = modelAnimators_.as(c.get()); a && a->loaded() == &m && !a->palette().empty()) animator = a;
  uint32_t paletteOffset = 0, paletteCount = 0;
  if (animator) {
    paletteOffset = uint32_t(out.skinPalette.size());
    const std::vector<glm::mat4>& palette = animator->palette();
    paletteCount = uint32_t(palette.size());
    out.skinPalette.insert(out.skinPalette.end(), palette.begin(), palette.end());
  }
  const std::vector<glm::mat4>& rest = restNodes(m);
  const Texture* skin = mr.textureOverride();
  const Color tint = mr.drawnMaterial().color;
  for (size_t n = 0; n < m.nodes.size(); ++n) {
    const ModelNode& node = m.nodes[n];
    if (node.mesh < 0) continue;
    const bool skinned = node.skin >= 0 && animator;
    for (const ModelPrimitive& p : m.meshes[node.mesh].primitives) {
      RenderItem& it = next(out);
      it.mesh = mr.mesh;
      it.primitive = &p;
      it.world = skinned ? world : world * rest[n];
      it.castShadows = mr.castShadows;
      it.paletteOffset = skinned ? paletteOffset : 0;
      it.paletteCount = skinned ? paletteCount : 0;
      it.material = RenderMaterial{};
      if (p.material >= 0) {
        const ModelMaterial& mm = m.materials[p.material];
        it.material.baseColor = {mm.baseColor.r * tint.r, mm.baseColor.g * tint.g, mm.baseColor.b * tint.b,
                                 mm.baseColor.a * tint.a};
        it.material.emissive = {mm.emissive.r, mm.emissive.g, mm.emissive.b, 1};
        it.material.metallic = mm.metallic;
        it.material.roughness = mm.roughness;
        if (mm.baseColorImage >= 0) it.material.baseColorImage = &m.images[mm.baseColorImage];
        if (mm.normalImage >= 0) it.material.normalImage = &m.images[mm.normalImage];
        // A skin chosen for the object paints its first material (the body of a car).
        if (p.material == 0 && skin) it.material.baseColorMap = skin;
      }
    }
  }
}

}  // namespace tz
