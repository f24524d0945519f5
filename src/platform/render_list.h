#pragma once
#include <algorithm>
#include <array>
#include <cstdint>
#include <glm/gtc/quaternion.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "platform/asset_handles.h"
#include "platform/gui.h"
#include "platform/model.h"

namespace tz {

// What the 3D view shows this frame, as plain data: the renderer needs nothing else.

// The meshes every renderer draws without an asset file.
inline constexpr std::array<std::string_view, 5> kPrimitiveMeshes{"box", "plane", "sphere", "cylinder",
                                                                  "capsule"};
inline bool isPrimitiveMesh(std::string_view name) {
  return std::find(kPrimitiveMeshes.begin(), kPrimitiveMeshes.end(), name) != kPrimitiveMeshes.end();
}

struct RenderCamera {
  glm::vec3 position{0, 1, -10};
  glm::quat rotation{1, 0, 0, 0};  // shake included
  float fieldOfView = 60;          // vertical, degrees
  float nearClip = 0.3f;
  float farClip = 500;
  Color background{0.55f, 0.72f, 0.9f, 1};
  float fogDensity = 0.01f;
};

struct RenderLight {
  glm::vec3 direction{0, -1, 0};  // the way the light travels, unit length
  Color color{1, 0.97f, 0.9f, 1};
  float intensity = 1;
  float ambient = 0.35f;
};

// Metal-rough material. Only the base colour and its texture come from scenes today;
// the other maps stay null until models bring them.
struct RenderMaterial {
  Color baseColor{};
  // On a model primitive, a map "NAME.png" with "NAME_normal.png" beside it is a texture
  // set: the renderer shades with that normal map in place of the model's own.
  const Texture* baseColorMap = nullptr;
  const Texture* normalMap = nullptr;
  const Texture* metalRoughMap = nullptr;
  const Texture* emissiveMap = nullptr;
  Color emissive{0, 0, 0, 1};
  float metallic = 0;
  float roughness = 1;
  // A model's own images, in memory; used where the map above is null.
  const ModelImage* baseColorImage = nullptr;
  const ModelImage* normalImage = nullptr;
};

// A light of its own reach: a lamp, a muzzle flash. Full strength at its position, nothing
// past range.
struct RenderPointLight {
  glm::vec3 position{0};
  Color color{1, 0.8f, 0.55f, 1};
  float intensity = 1;
  float range = 8;
};

// The world around the scene: sky, sun, fog and the few point lights that shade it.
struct RenderEnvironment {
  static constexpr int kMaxPointLights = 8;
  Color skyZenith{0.30f, 0.49f, 0.81f, 1};
  Color skyHorizon{0.55f, 0.72f, 0.9f, 1};
  Color skyGround{0.41f, 0.47f, 0.51f, 1};  // below the horizon
  glm::vec3 sunDirection{0, -1, 0};         // the way the light travels, unit length
  Color sunColor{1, 0.97f, 0.9f, 1};
  float sunIntensity = 1;
  float ambient = 0.35f;
  Color fogColor{0.55f, 0.72f, 0.9f, 1};
  float fogDensity = 0.01f;  // exponential, per metre past fogStart
  float fogStart = 0;
  float cloudCover = 0;  // 0 clear .. 1 overcast
  bool sunDisc = false;  // the sun drawn in the sky (scenes with an Environment)
  // Nearest the camera first; count of them in use.
  std::array<RenderPointLight, kMaxPointLights> pointLights{};
  int pointLightCount = 0;
};

struct RenderItem {
  std::string mesh;  // a primitive name ("box", "plane", ...) or a model asset path
  RenderMaterial material;
  glm::mat4 world{1};
  bool castShadows = true;
  // Skinned meshes: their bone matrices in RenderList::skinPalette; count 0 for rigid ones.
  uint32_t paletteOffset = 0;
  uint32_t paletteCount = 0;
  // A primitive of a loaded model in place of a named primitive mesh (mesh then holds the
  // model's asset path). Skinned primitives are in model space, placed by the palette.
  const ModelPrimitive* primitive = nullptr;
};

struct RenderList {
  // Without a camera nothing of the scene is drawn, only the backdrop.
  bool hasCamera = false;
  RenderCamera camera;
  // Directional lights; the renderer shades with the first (a default light without one).
  std::vector<RenderLight> lights;
  // Sky, sun and fog as drawn: the scene's Environment, or else made from the camera's
  // background and fog and the first light, as scenes without one always looked.
  RenderEnvironment environment;
  std::vector<RenderItem> items;
  std::vector<glm::mat4> skinPalette;
};

}  // namespace tz
