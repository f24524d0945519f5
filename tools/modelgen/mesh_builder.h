// Building blocks of the generated models: flat-shaded faces collected per paint, and
// the glTF binary they are written to.
#pragma once
#include <stb_image_write.h>
#include <tiny_gltf.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "surfaces.h"

namespace modelgen {

namespace fs = std::filesystem;
using glm::mat4;
using glm::quat;
using glm::vec2;
using glm::vec3;
using glm::vec4;

constexpr float kPi = 3.14159265f;

// ---------------------------------------------------------------- palette

// Relief of a surface: a height field over the one-metre tile and how deep it goes.
struct Relief {
  float (*height)(float u, float v) = nullptr;
  float depth = 0;  // metres
};

struct Paint {
  const char* name;
  vec3 color;
  float roughness = 0.85f, metallic = 0;
  vec3 emissive{0};
  int texture = -1;  // an index into the file's textures, or none
  Relief relief{};   // baked into the material's normal map when it has a height field
  int normal = -1;   // the normal map's texture, set when the file is written
};

// ---------------------------------------------------------------- geometry

struct Part {
  std::vector<vec3> pos, nrm;
  std::vector<vec2> uv;
  std::vector<uint16_t> joint;  // the joint each vertex was built on
  std::vector<uint8_t> smooth;  // 1: skin, cloth; bends at the joints. 0: kit, rigid
  // Skin weights over up to four joints, once MeshBuilder::weigh has run; else rigid.
  std::vector<glm::u16vec4> joints;
  std::vector<vec4> weights;
  std::vector<uint32_t> idx;
};

struct SkinWeights {
  glm::u16vec4 joints{0};
  vec4 weights{1, 0, 0, 0};
};

// Collects flat-shaded faces per paint; every vertex belongs to one joint.
class MeshBuilder {
 public:
  // A convex quad (a, b, c, d counter-clockwise seen from outside).
  void quad(int paint, int joint, vec3 a, vec3 b, vec3 c, vec3 d) {
    Part& p = parts_[paint];
    vec3 n = glm::normalize(glm::cross(b - a, c - a));
    // Box mapping at one tile per metre: pick the plane the face mostly lies in.
    auto uvOf = [&](vec3 v) {
      vec3 an = glm::abs(n);
      if (an.y >= an.x && an.y >= an.z) return vec2(v.x, v.z);
      if (an.x >= an.z) return vec2(v.z, v.y);
      return vec2(v.x, v.y);
    };
    uint32_t base = uint32_t(p.pos.size());
    for (vec3 v : {a, b, c, d}) {
      p.pos.push_back(v);
      p.nrm.push_back(n);
      p.uv.push_back(uvOf(v));
      p.joint.push_back(uint16_t(joint));
      p.smooth.push_back(smooth_ ? 1 : 0);
    }
    p.idx.insert(p.idx.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
  }
  // A box with bottom face size b and top face size t (a taper), placed by m.
  void box(int paint, int joint, const mat4& m, vec3 size, vec2 topScale = {1, 1}) {
    vec3 h = size * 0.5f;
    vec3 v[8];
    for (int i = 0; i < 8; ++i) {
      bool top = i & 4;
      vec2 s = top ? topScale : vec2(1);
      vec3 p((i & 1 ? h.x : -h.x) * s.x, top ? h.y : -h.y, (i & 2 ? h.z : -h.z) * s.y);
      v[i] = vec3(m * vec4(p, 1));
    }
    quad(paint, joint, v[0], v[1], v[3], v[2]);  // bottom (faces -y)
    quad(paint, joint, v[4], v[6], v[7], v[5]);  // top
    quad(paint, joint, v[0], v[4], v[5], v[1]);  // -z
    quad(paint, joint, v[2], v[3], v[7], v[6]);  // +z
    quad(paint, joint, v[0], v[2], v[6], v[4]);  // -x
    quad(paint, joint, v[1], v[5], v[7], v[3]);  // +x
  }
  // A prism of n sides around the local y axis: radius r, height h, centred.
  void cylinder(int paint, int joint, const mat4& m, float r, float h, int n, float topRadius = -1) {
    if (topRadius < 0) topRadius = r;
    auto at = [&](int i, float y, float rad) {
      float a = 2 * kPi * float(i % n) / float(n);
      return vec3(m * vec4(rad * std::cos(a), y, rad * std::sin(a), 1));
    };
    vec3 top = vec3(m * vec4(0, h / 2, 0, 1)), bottom = vec3(m * vec4(0, -h / 2, 0, 1));
    for (int i = 0; i < n; ++i) {
      vec3 b0 = at(i, -h / 2, r), b1 = at(i + 1, -h / 2, r), t0 = at(i, h / 2, topRadius),
           t1 = at(i + 1, h / 2, topRadius);
      quad(paint, joint, b0, t0, t1, b1);
      quad(paint, joint, top, t1, t0, top);
      quad(paint, joint, bottom, b0, b1, bottom);
    }
  }
  // A box like box() whose four sides are cut into rings along its height, so that a joint
  // inside it can bend the sides smoothly.
  void tube(int paint, int joint, const mat4& m, vec3 size, vec2 topScale, int rings) {
    vec3 h = size * 0.5f;
    auto corner = [&](int c, int r) {
      const float t = float(r) / float(rings);
      const vec2 s = glm::mix(vec2(1), topScale, t);
      const float x = (c == 1 || c == 2) ? h.x : -h.x, z = c >= 2 ? h.z : -h.z;
      return vec3(m * vec4(x * s.x, -h.y + size.y * t, z * s.y, 1));
    };
    // Corners counter-clockwise seen from above: -x-z, +x-z, +x+z, -x+z.
    for (int r = 0; r < rings; ++r)
      for (int c = 0; c < 4; ++c) {
        const int d = (c + 1) % 4;
        quad(paint, joint, corner(c, r), corner(c, r + 1), corner(d, r + 1), corner(d, r));
      }
    quad(paint, joint, corner(0, 0), corner(1, 0), corner(2, 0), corner(3, 0));
    quad(paint, joint, corner(0, rings), corner(3, rings), corner(2, rings), corner(1, rings));
  }
  // Gives every vertex its skin weights from where it is and the joint it was built on.
  void weigh(const std::function<SkinWeights(vec3, int)>& f) {
    for (auto& [paint, p] : parts_) {
      p.joints.resize(p.pos.size());
      p.weights.resize(p.pos.size());
      for (size_t i = 0; i < p.pos.size(); ++i) {
        SkinWeights w;
        w.joints[0] = p.joint[i];
        if (p.smooth[i]) w = f(p.pos[i], p.joint[i]);
        p.joints[i] = w.joints;
        p.weights[i] = w.weights;
      }
    }
  }
  // Shrinks the geometry by 1/size, keeping its texture coordinates (and turning the
  // normals to match), so a scene's scale of `size` restores it.
  void fitUnitBox(vec3 size) {
    for (auto& [paint, p] : parts_) {
      for (vec3& v : p.pos) v /= size;
      for (vec3& n : p.nrm) n = glm::normalize(n * size);
    }
  }
  const std::map<int, Part>& parts() const { return parts_; }
  // Whether what is built next bends at the joints (weigh) or stays on its one joint.
  void setSmooth(bool on) { smooth_ = on; }

 private:
  std::map<int, Part> parts_;
  bool smooth_ = false;
};

inline mat4 at(vec3 p) { return glm::translate(mat4(1), p); }
inline mat4 at(vec3 p, vec3 eulerDeg) {
  quat q = quat(glm::radians(eulerDeg));
  return glm::translate(mat4(1), p) * glm::mat4_cast(q);
}

// ---------------------------------------------------------------- glTF writing

class GltfFile {
 public:
  GltfFile() {
    g_.asset.version = "2.0";
    g_.asset.generator = "Target Zero modelgen";
    g_.buffers.resize(1);
    g_.scenes.resize(1);
    g_.defaultScene = 0;
  }

  int addNode(const std::string& name, int parent, vec3 translation) {
    tinygltf::Node n;
    n.name = name;
    if (translation != vec3(0)) n.translation = {translation.x, translation.y, translation.z};
    g_.nodes.push_back(n);
    int id = int(g_.nodes.size()) - 1;
    if (parent < 0)
      g_.scenes[0].nodes.push_back(id);
    else
      g_.nodes[parent].children.push_back(id);
    return id;
  }

  // smooth: filtered magnification (normal maps); else crisp texels.
  int addTexture(const std::vector<uint8_t>& rgb, int w, int h, bool smooth = false) {
    std::vector<uint8_t> png;
    stbi_write_png_to_func(
        [](void* ctx, void* data, int size) {
          auto* out = static_cast<std::vector<uint8_t>*>(ctx);
          out->insert(out->end(), static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
        },
        &png, w, h, 3, rgb.data(), w * 3);
    tinygltf::Image img;
    img.mimeType = "image/png";
    img.bufferView = view(png.data(), png.size(), -1);
    g_.images.push_back(img);
    tinygltf::Texture t;
    t.source = int(g_.images.size()) - 1;
    t.sampler = sampler(smooth);
    g_.textures.push_back(t);
    return int(g_.textures.size()) - 1;
  }

  int addMaterial(const Paint& p) {
    tinygltf::Material m;
    m.name = p.name;
    m.pbrMetallicRoughness.baseColorFactor = {p.color.r, p.color.g, p.color.b, 1};
    m.pbrMetallicRoughness.metallicFactor = p.metallic;
    m.pbrMetallicRoughness.roughnessFactor = p.roughness;
    if (p.emissive != vec3(0)) m.emissiveFactor = {p.emissive.r, p.emissive.g, p.emissive.b};
    if (p.texture >= 0) m.pbrMetallicRoughness.baseColorTexture.index = p.texture;
    Paint with = p;
    if (with.relief.height && with.normal < 0) with.normal = addReliefMap(with.relief);
    if (with.normal >= 0) m.normalTexture.index = with.normal;
    g_.materials.push_back(m);
    return int(g_.materials.size()) - 1;
  }

  // One mesh from the builder, a primitive per paint; skinned when skinned is set.
  int addMesh(const std::string& name, const MeshBuilder& b, bool skinned) {
    tinygltf::Mesh mesh;
    mesh.name = name;
    for (const auto& [paint, p] : b.parts()) {
      tinygltf::Primitive prim;
      prim.mode = TINYGLTF_MODE_TRIANGLES;
      prim.material = paint;
      vec3 lo(1e9f), hi(-1e9f);
      for (vec3 v : p.pos) lo = glm::min(lo, v), hi = glm::max(hi, v);
      prim.attributes["POSITION"] =
          accessor(p.pos.data(), p.pos.size(), TINYGLTF_TYPE_VEC3, TINYGLTF_TARGET_ARRAY_BUFFER,
                   {lo.x, lo.y, lo.z}, {hi.x, hi.y, hi.z});
      prim.attributes["NORMAL"] =
          accessor(p.nrm.data(), p.nrm.size(), TINYGLTF_TYPE_VEC3, TINYGLTF_TARGET_ARRAY_BUFFER);
      prim.attributes["TEXCOORD_0"] =
          accessor(p.uv.data(), p.uv.size(), TINYGLTF_TYPE_VEC2, TINYGLTF_TARGET_ARRAY_BUFFER);
      if (skinned) {
        std::vector<uint16_t> j(p.joint.size() * 4, 0);
        std::vector<float> w(p.joint.size() * 4, 0);
        const bool weighed = p.weights.size() == p.joint.size();
        for (size_t i = 0; i < p.joint.size(); ++i)
          for (int k = 0; k < 4; ++k) {
            j[i * 4 + k] = weighed ? p.joints[i][k] : (k == 0 ? p.joint[i] : 0);
            w[i * 4 + k] = weighed ? p.weights[i][k] : (k == 0 ? 1.0f : 0.0f);
          }
        prim.attributes["JOINTS_0"] =
            rawAccessor(j.data(), j.size() * 2, p.joint.size(), TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT,
                        TINYGLTF_TYPE_VEC4, TINYGLTF_TARGET_ARRAY_BUFFER);
        prim.attributes["WEIGHTS_0"] = accessor(reinterpret_cast<const vec4*>(w.data()), p.joint.size(),
                                                TINYGLTF_TYPE_VEC4, TINYGLTF_TARGET_ARRAY_BUFFER);
      }
      prim.indices =
          rawAccessor(p.idx.data(), p.idx.size() * 4, p.idx.size(), TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT,
                      TINYGLTF_TYPE_SCALAR, TINYGLTF_TARGET_ELEMENT_ARRAY_BUFFER);
      mesh.primitives.push_back(prim);
    }
    g_.meshes.push_back(mesh);
    return int(g_.meshes.size()) - 1;
  }

  void attachMesh(int node, int mesh, int skin = -1) {
    g_.nodes[node].mesh = mesh;
    g_.nodes[node].skin = skin;
  }

  int addSkin(const std::vector<int>& joints, const std::vector<mat4>& inverseBind) {
    tinygltf::Skin s;
    s.joints = joints;
    s.skeleton = joints.front();
    s.inverseBindMatrices = rawAccessor(inverseBind.data(), inverseBind.size() * 64, inverseBind.size(),
                                        TINYGLTF_COMPONENT_TYPE_FLOAT, TINYGLTF_TYPE_MAT4, -1);
    g_.skins.push_back(s);
    return int(g_.skins.size()) - 1;
  }

  // A clip: for each animated node, rotation keys (and optionally translation keys).
  struct Track {
    int node;
    std::vector<float> times;
    std::vector<quat> rotations;
    std::vector<vec3> translations;  // empty: not animated
  };
  void addClip(const std::string& name, const std::vector<Track>& tracks) {
    tinygltf::Animation a;
    a.name = name;
    for (const auto& t : tracks) {
      float tmax = t.times.back();
      int input = accessor(t.times.data(), t.times.size(), TINYGLTF_TYPE_SCALAR, -1, {0}, {tmax});
      auto channel = [&](int output, const char* path) {
        tinygltf::AnimationSampler s;
        s.input = input;
        s.output = output;
        s.interpolation = "LINEAR";
        a.samplers.push_back(s);
        tinygltf::AnimationChannel c;
        c.sampler = int(a.samplers.size()) - 1;
        c.target_node = t.node;
        c.target_path = path;
        a.channels.push_back(c);
      };
      std::vector<vec4> r;
      for (quat q : t.rotations) r.push_back({q.x, q.y, q.z, q.w});
      if (!r.empty()) channel(accessor(r.data(), r.size(), TINYGLTF_TYPE_VEC4, -1), "rotation");
      if (!t.translations.empty())
        channel(accessor(t.translations.data(), t.translations.size(), TINYGLTF_TYPE_VEC3, -1),
                "translation");
    }
    g_.animations.push_back(a);
  }

  bool write(const fs::path& path) {
    tinygltf::TinyGLTF w;
    return w.WriteGltfSceneToFile(&g_, path.string(), true, true, false, true);
  }

 private:
  int view(const void* data, size_t bytes, int target) {
    auto& buf = g_.buffers[0].data;
    while (buf.size() % 4) buf.push_back(0);
    tinygltf::BufferView v;
    v.buffer = 0;
    v.byteOffset = buf.size();
    v.byteLength = bytes;
    if (target >= 0) v.target = target;
    buf.resize(buf.size() + bytes);
    std::memcpy(buf.data() + v.byteOffset, data, bytes);
    g_.bufferViews.push_back(v);
    return int(g_.bufferViews.size()) - 1;
  }
  // target: the buffer view's use for vertex and index data, -1 for everything else.
  int rawAccessor(const void* data, size_t bytes, size_t count, int componentType, int type, int target) {
    tinygltf::Accessor a;
    a.bufferView = view(data, bytes, target);
    a.componentType = componentType;
    a.type = type;
    a.count = count;
    g_.accessors.push_back(a);
    return int(g_.accessors.size()) - 1;
  }
  template <class T>
  int accessor(const T* data, size_t count, int type, int target, std::vector<double> lo = {},
               std::vector<double> hi = {}) {
    int id = rawAccessor(data, count * sizeof(T), count, TINYGLTF_COMPONENT_TYPE_FLOAT, type, target);
    g_.accessors[id].minValues = std::move(lo);
    g_.accessors[id].maxValues = std::move(hi);
    return id;
  }
  // Sampler 0 keeps pixels crisp (the flat low-poly look), sampler 1 filters (relief).
  int sampler(bool smooth) {
    if (g_.samplers.empty()) {
      for (int filter : {TINYGLTF_TEXTURE_FILTER_NEAREST, TINYGLTF_TEXTURE_FILTER_LINEAR}) {
        tinygltf::Sampler s;
        s.wrapS = s.wrapT = TINYGLTF_TEXTURE_WRAP_REPEAT;
        s.magFilter = filter;
        s.minFilter = TINYGLTF_TEXTURE_FILTER_LINEAR_MIPMAP_LINEAR;
        g_.samplers.push_back(s);
      }
    }
    return smooth ? 1 : 0;
  }
  // One normal map per relief in a file, shared by the paints that use it.
  int addReliefMap(const Relief& r) {
    for (const auto& [have, tex] : reliefMaps_)
      if (have.height == r.height && have.depth == r.depth) return tex;
    const int tex = addTexture(surfaces::normalMap(r.height, r.depth), surfaces::kReliefSize,
                               surfaces::kReliefSize, true);
    reliefMaps_.push_back({r, tex});
    return tex;
  }
  std::vector<std::pair<Relief, int>> reliefMaps_;
  tinygltf::Model g_;
};

// One node with one mesh, plus named marker nodes (a muzzle, a light), written to `file`.
inline void writeMeshFile(GltfFile& f, const fs::path& out, const std::string& file,
                          const std::function<void(MeshBuilder&)>& shape,
                          const std::map<std::string, vec3>& markers) {
  MeshBuilder b;
  shape(b);
  int root = f.addNode(file.substr(0, file.find('.')), -1, {0, 0, 0});
  f.attachMesh(root, f.addMesh(file, b, false));
  for (const auto& [name, p] : markers) f.addNode(name, root, p);
  if (!f.write(out / file)) throw std::runtime_error("cannot write " + file);
}

}  // namespace modelgen
