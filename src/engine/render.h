#pragma once
#include <map>
#include <memory>
#include <string>

#include "engine/component.h"
#include "engine/field_codec.h"
#include "platform/gui.h"
#include "platform/model.h"

namespace tz {

// A material: a colour and named texture slots ("_MainTex"). Shared materials are
// defined by name in a scene's "materials" table and kept for the run.
class Material {
 public:
  std::string name;
  Color color{};
  const Texture* texture(const std::string& slot) const;
  void setTexture(const std::string& slot, const Texture* t) { textures_[slot] = t; }
  const Texture* mainTexture() const { return texture("_MainTex"); }

 private:
  std::map<std::string, const Texture*> textures_;
};

// Draws a primitive mesh with a material. material() gives the renderer its own
// instance (made from the shared one on first use); sharedMaterial() changes every
// renderer that uses it.
// True for a mesh name that is a model file (.glb or .gltf) rather than a primitive.
bool isModelPath(const std::string& mesh);

class MeshRenderer : public Component {
 public:
  static void describe(auto& b) {
    b.field("mesh", &MeshRenderer::mesh, &checkMeshName)
        .field("material", &MeshRenderer::shared_)
        .field("color", &MeshRenderer::color_)
        .field("texture", &MeshRenderer::texture_)
        .field("castShadows", &MeshRenderer::castShadows)
        .field("visible", &MeshRenderer::visible);
  }
  void create() override;
  // A primitive (kPrimitiveMeshes: "box", "plane", "sphere", "cylinder", "capsule"), or
  // the asset path of a .glb/.gltf model.
  std::string mesh = "box";
  bool castShadows = true;
  bool visible = true;

  Material& material();
  Material& sharedMaterial();
  // What the renderer draws this frame.
  const Material& drawnMaterial();
  // The model the mesh names, or null for a primitive.
  const Model* model() const { return model_.get(); }
  // The renderer's own texture, when the scene (or a skin change) set one: it replaces the
  // base colour map of a model's first material.
  const Texture* textureOverride();

 private:
  std::shared_ptr<const Model> model_;
  Material* shared_ = nullptr;
  std::unique_ptr<Material> own_;
  std::unique_ptr<Material> implicit_;  // made from color_/texture_ when no shared one is named
  Color color_{};
  const Texture* texture_ = nullptr;
};

class Camera : public Component {
 public:
  static void describe(auto& b) {
    b.field("fieldOfView", &Camera::fieldOfView)
        .field("nearClip", &Camera::nearClip)
        .field("farClip", &Camera::farClip)
        .field("background", &Camera::background)
        .field("fogDensity", &Camera::fogDensity);
  }
  float fieldOfView = 60;  // vertical, degrees
  float nearClip = 0.3f;
  float farClip = 500;
  Color background{0.55f, 0.72f, 0.9f, 1};
  float fogDensity = 0.01f;
  // Added to the camera's placement when drawn (camera shake, recoil).
  vec3 shakeOffset{0};
  vec3 shakeEuler{0};
  static Camera* main(World& w);
};

// The directional light: it shines along its object's forward axis.
class Light : public Component {
 public:
  static void describe(auto& b) {
    b.field("color", &Light::color).field("intensity", &Light::intensity).field("ambient", &Light::ambient);
  }
  Color color{1, 0.97f, 0.9f, 1};
  float intensity = 1;
  float ambient = 0.35f;
};

}  // namespace tz
