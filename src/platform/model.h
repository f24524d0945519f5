#pragma once
#include <array>
#include <cstdint>
#include <glm/gtc/quaternion.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>
#include <string>
#include <vector>

namespace tz {

// A model as loaded from a glTF 2.0 file: plain data, no GPU state, so that renderers can
// draw it without knowing the loader. Indices refer into the model's own arrays; -1 means
// none. backendData belongs to the renderer (its GPU copy).
struct ModelImage {
  int width = 0, height = 0;
  std::vector<uint8_t> rgba;  // width × height × 4
};

struct ModelMaterial {
  std::string name;
  glm::vec4 baseColor{1};
  float metallic = 1, roughness = 1;
  glm::vec3 emissive{0};
  // Images of the model, -1 when the material has none of that kind.
  int baseColorImage = -1, normalImage = -1, metalRoughImage = -1, emissiveImage = -1;
};

struct ModelPrimitive {
  std::vector<glm::vec3> positions, normals;
  std::vector<glm::vec2> uvs;
  std::vector<glm::vec4> tangents;
  std::vector<std::array<uint16_t, 4>> joints;  // per vertex, indices into the skin's joints
  std::vector<glm::vec4> weights;
  std::vector<uint32_t> indices;  // triangles
  int material = -1;
};

struct ModelMesh {
  std::string name;
  std::vector<ModelPrimitive> primitives;
};

struct ModelNode {
  std::string name;
  int parent = -1;
  std::vector<int> children;
  glm::vec3 translation{0};
  glm::quat rotation{1, 0, 0, 0};
  glm::vec3 scale{1};
  int mesh = -1, skin = -1;
};

struct ModelSkin {
  std::string name;
  std::vector<int> joints;  // nodes
  std::vector<glm::mat4> inverseBind;
};

enum class ChannelPath { Translation, Rotation, Scale };
enum class Interpolation { Linear, Step };

struct ModelChannel {
  int node = -1;
  ChannelPath path = ChannelPath::Translation;
  Interpolation interpolation = Interpolation::Linear;
  std::vector<float> times;
  std::vector<glm::vec4> values;  // xyz for translation and scale, xyzw for rotations
};

struct ModelClip {
  std::string name;
  float duration = 0;
  std::vector<ModelChannel> channels;
};

struct Model {
  std::string file;
  std::vector<ModelNode> nodes;
  std::vector<int> roots;
  std::vector<ModelMesh> meshes;
  std::vector<ModelMaterial> materials;
  std::vector<ModelImage> images;
  std::vector<ModelSkin> skins;
  std::vector<ModelClip> clips;

  mutable void* backendData = nullptr;

  int findNode(const std::string& name) const {
    for (size_t i = 0; i < nodes.size(); ++i)
      if (nodes[i].name == name) return int(i);
    return -1;
  }
  const ModelClip* findClip(const std::string& name) const {
    for (const auto& c : clips)
      if (c.name == name) return &c;
    return nullptr;
  }
};

}  // namespace tz
