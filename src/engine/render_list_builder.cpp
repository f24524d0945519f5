#include "engine/render_list_builder.h"

#include <algorithm>
#include <cmath>

#include "engine/environment.h"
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

  fillEnvironment(w, out);

  // Nothing of the scene shows without a camera.
  count_ = 0;
  if (cam)
    for (auto& o : w.objects())
      if (!o->parent()) walk(*o, glm::mat4(1), out);
  out.items.resize(count_);
}

namespace {

glm::vec3 unitOr(glm::vec3 v, glm::vec3 fallback) {
  const float len = glm::length(v);
  return std::isfinite(len) && len > 1e-4f ? v / len : fallback;
}

}  // namespace

void RenderListBuilder::fillEnvironment(World& w, RenderList& out) {
  RenderEnvironment& e = out.environment;
  const RenderEnvironment defaults;
  Environment* env = nullptr;
  w.eachComponent<Environment>([&](Environment& c) {
    if (!env && c.enabled) env = &c;
  });
  if (env) {
    e.skyZenith = env->skyZenith;
    e.skyHorizon = env->skyHorizon;
    e.skyGround = env->skyGround;
    e.sunDirection = unitOr(env->sunDirection, defaults.sunDirection);
    e.sunColor = env->sunColor;
    e.sunIntensity = env->sunIntensity;
    e.ambient = env->ambient;
    e.fogColor = env->fogColor;
    e.fogDensity = std::max(env->fogDensity, 0.0f);
    e.fogStart = std::max(env->fogStart, 0.0f);
    e.cloudCover = std::clamp(env->cloudCover, 0.0f, 1.0f);
    e.sunDisc = true;
  } else {
    // As scenes without one have always looked: the sky fades from the background, the
    // sun is the first light (or one from above).
    const Color& bg = out.camera.background;
    const glm::vec3 horizon(bg.r, bg.g, bg.b);
    const glm::vec3 zenith = horizon * glm::vec3(0.55f, 0.68f, 0.9f);
    const glm::vec3 ground = glm::mix(horizon, glm::vec3(0.32f, 0.34f, 0.33f), 0.6f);
    e.skyHorizon = out.camera.background;
    e.skyZenith = {zenith.r, zenith.g, zenith.b, 1};
    e.skyGround = {ground.r, ground.g, ground.b, 1};
    e.fogColor = out.camera.background;
    e.fogDensity = std::max(out.camera.fogDensity, 0.0f);
    e.fogStart = 0;
    e.cloudCover = 0;
    e.sunDisc = false;
    if (!out.lights.empty()) {
      const RenderLight& l = out.lights.front();
      e.sunDirection = l.direction;
      e.sunColor = l.color;
      e.sunIntensity = l.intensity;
      e.ambient = l.ambient;
    } else {
      e.sunDirection = glm::normalize(glm::vec3(-0.4f, -1, 0.5f));
      e.sunColor = defaults.sunColor;
      e.sunIntensity = 1;
      e.ambient = 0.45f;
    }
  }

  // The point lights nearest the view; the rest would add too little to pay for.
  const float scale = env ? std::max(env->pointLightScale, 0.0f) : 1.0f;
  const glm::vec3 eye = out.camera.position;
  e.pointLightCount = 0;
  if (scale <= 0) return;
  auto& pl = e.pointLights;
  w.eachComponent<PointLight>([&](PointLight& c) {
    if (!c.enabled || c.gameObject().destroyed() || !(c.range > 0) || !(c.intensity > 0)) return;
    RenderPointLight l{c.gameObject().position(), c.color, c.intensity * scale, c.range};
    const float d = glm::distance(l.position, eye);
    int at = e.pointLightCount;
    if (at == RenderEnvironment::kMaxPointLights) {
      if (d >= glm::distance(pl[at - 1].position, eye)) return;
      --at;
    } else {
      ++e.pointLightCount;
    }
    // Insertion keeps them nearest first.
    while (at > 0 && glm::distance(pl[at - 1].position, eye) > d) {
      pl[at] = pl[at - 1];
      --at;
    }
    pl[at] = l;
  });
}

namespace {

// translate × rotate × scale without the two full matrix products (the same values).
glm::mat4 localMatrix(const GameObject& o) {
  glm::mat4 m = glm::mat4_cast(o.localRotation());
  m[0] *= o.localScale().x;
  m[1] *= o.localScale().y;
  m[2] *= o.localScale().z;
  m[3] = glm::vec4(o.localPosition(), 1);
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
