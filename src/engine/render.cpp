/*
 * Settles which material and model a MeshRenderer draws with, and which camera is the main one.
 * The renderer's own copy wins, then the named shared material, then an implicit one built from
 * its colour and texture fields.
 */
#include "engine/render.h"

#include <cstring>

#include "engine/assets.h"
#include "engine/model/model_cache.h"
#include "engine/registry.h"
#include "engine/world.h"

namespace tz {

static Registrar<MeshRenderer> regMesh("MeshRenderer");
static Registrar<Camera> regCamera("Camera");
static Registrar<Light> regLight("Light");

const Texture* Material::texture(const std::string& slot) const {
  auto it = textures_.find(slot);
  return it == textures_.end() ? nullptr : it->second;
}

bool isModelPath(const std::string& mesh) {
  auto ends = [&](const char* ext) {
    const size_t n = std::strlen(ext);
    // The strict > rejects a bare ".glb" (4 > 4 fails) but accepts "a.glb".
    return mesh.size() > n && mesh.compare(mesh.size() - n, n, ext) == 0;
  };
  return ends(".glb") || ends(".gltf");
}

void MeshRenderer::create() {
  if (!isModelPath(mesh)) return;
  // Scene files are checked before this runs; a renderer made in code with a bad path
  // draws nothing.
  try {
    model_ = cachedModel((world().assets().root() / mesh).string());
  } catch (const std::exception&) {
    model_.reset();
  }
}

const Texture* MeshRenderer::textureOverride() {
  if (own_) return own_->mainTexture();
  return shared_ ? shared_->mainTexture() : texture_;
}

Material& MeshRenderer::sharedMaterial() {
  if (shared_) return *shared_;
  // Built once, so later changes to color_ or texture_ do not reach it.
  if (!implicit_) {
    implicit_ = std::make_unique<Material>();
    implicit_->color = color_;
    implicit_->setTexture("_MainTex", texture_);
  }
  return *implicit_;
}

Material& MeshRenderer::material() {
  // Copied on first use; after that, changes to the shared material no longer show on this
  // renderer.
  if (!own_) own_ = std::make_unique<Material>(sharedMaterial());
  return *own_;
}

const Material& MeshRenderer::drawnMaterial() { return own_ ? *own_ : sharedMaterial(); }

Camera* Camera::main(World& w) {
  if (GameObject* o = w.findWithTag("MainCamera"))
    if (auto* c = o->getComponent<Camera>(); c && c->enabled) return c;
  for (auto* c : w.findComponents<Camera>())
    if (c->enabled) return c;
  return nullptr;
}

}  // namespace tz
