// The game's models, built from code at build time and written as glTF 2.0 binaries:
// a rigged soldier with its clips (player and enemy variants), pistol and rifle, the
// props of the yard and the three cars. Stylised low-poly: flat-shaded boxes, prisms and
// cylinders, one palette (docs/art.md), texture coordinates at one tile per metre.
//   modelgen OUTDIR   -> OUTDIR/*.glb
// Output is deterministic. Axes as the game uses them: +y up, +z forward, +x right.
#include <stb_image_write.h>
#include <tiny_gltf.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <map>
#include <string>
#include <vector>

#include "engine/model/humanoid.h"
#include "surfaces.h"

namespace fs = std::filesystem;
using glm::mat4;
using glm::quat;
using glm::vec2;
using glm::vec3;
using glm::vec4;

namespace {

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

mat4 at(vec3 p) { return glm::translate(mat4(1), p); }
mat4 at(vec3 p, vec3 eulerDeg) {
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

// ---------------------------------------------------------------- the soldier

enum Bone {
  kHips,
  kSpine,
  kChest,
  kNeck,
  kHead,
  kLUpperArm,
  kLForearm,
  kLHand,
  kRUpperArm,
  kRForearm,
  kRHand,
  kLUpperLeg,
  kLLowerLeg,
  kLFoot,
  kRUpperLeg,
  kRLowerLeg,
  kRFoot,
  kBoneCount
};
struct BoneDef {
  const char* name;
  int parent;
  vec3 head;  // model space, bind pose
};
const BoneDef kBones[kBoneCount] = {
    {"Hips", -1, {0, 0.95f, 0}},
    {"Spine", kHips, {0, 1.08f, 0}},
    {"Chest", kSpine, {0, 1.26f, 0}},
    {"Neck", kChest, {0, 1.50f, 0}},
    {"Head", kNeck, {0, 1.58f, 0}},
    {"LeftUpperArm", kChest, {-0.21f, 1.45f, 0}},
    {"LeftLowerArm", kLUpperArm, {-0.23f, 1.17f, 0}},
    {"LeftHand", kLForearm, {-0.24f, 0.92f, 0}},
    {"RightUpperArm", kChest, {0.21f, 1.45f, 0}},
    {"RightLowerArm", kRUpperArm, {0.23f, 1.17f, 0}},
    {"RightHand", kRForearm, {0.24f, 0.92f, 0}},
    {"LeftUpperLeg", kHips, {-0.1f, 0.9f, 0}},
    {"LeftLowerLeg", kLUpperLeg, {-0.1f, 0.5f, 0}},
    {"LeftFoot", kLLowerLeg, {-0.1f, 0.09f, 0}},
    {"RightUpperLeg", kHips, {0.1f, 0.9f, 0}},
    {"RightLowerLeg", kRUpperLeg, {0.1f, 0.5f, 0}},
    {"RightFoot", kRLowerLeg, {0.1f, 0.09f, 0}},
};

// A pose: a rotation (degrees, x then y then z) per bone and a hip offset.
struct KeyPose {
  vec3 rot[kBoneCount] = {};
  vec3 hips{0};
};

using PoseFn = std::function<KeyPose(float phase)>;

KeyPose aiming() {
  KeyPose p;
  p.rot[kRUpperArm] = {-85, 0, -6};
  p.rot[kRForearm] = {-10, 0, 0};
  p.rot[kLUpperArm] = {-80, 0, 32};
  p.rot[kLForearm] = {-25, 0, 0};
  p.rot[kChest] = {0, -8, 0};
  p.rot[kHead] = {0, 8, 0};
  return p;
}
KeyPose crouching() {
  KeyPose p;
  p.hips = {0, -0.36f, 0};
  for (int s : {0, 1}) {
    p.rot[s ? kRUpperLeg : kLUpperLeg] = {-75, 0, s ? -4.0f : 4.0f};
    p.rot[s ? kRLowerLeg : kLLowerLeg] = {110, 0, 0};
    p.rot[s ? kRFoot : kLFoot] = {-35, 0, 0};
  }
  p.rot[kSpine] = {12, 0, 0};
  return p;
}
KeyPose gait(float phase, float swing, float knee, float armSwing, float lean, float bob) {
  KeyPose p;
  const float s = std::sin(2 * kPi * phase);
  const float c = std::cos(2 * kPi * phase);
  p.rot[kLUpperLeg].x = -swing * s;
  p.rot[kRUpperLeg].x = swing * s;
  // The knee bends while the leg swings forward.
  p.rot[kLLowerLeg].x = knee * std::max(0.0f, c);
  p.rot[kRLowerLeg].x = knee * std::max(0.0f, -c);
  p.rot[kLUpperArm].x = armSwing * s;
  p.rot[kRUpperArm].x = -armSwing * s;
  p.rot[kLForearm].x = -armSwing * 0.8f;
  p.rot[kRForearm].x = -armSwing * 0.8f;
  p.rot[kSpine].x = lean;
  p.hips.y = -bob * std::abs(c);
  return p;
}

struct ClipDef {
  const char* name;
  float seconds;
  int keys;
  PoseFn pose;
};

std::vector<ClipDef> clips() {
  return {
      {"idle", 2.0f, 9,
       [](float t) {
         KeyPose p;
         p.rot[kChest].x = 2.0f * std::sin(2 * kPi * t);
         p.rot[kLUpperArm].z = -4 - 2 * std::sin(2 * kPi * t);
         p.rot[kRUpperArm].z = 4 + 2 * std::sin(2 * kPi * t);
         return p;
       }},
      {"walk", 1.0f, 9, [](float t) { return gait(t, 28, 40, 18, 3, 0.03f); }},
      {"run", 0.64f, 9, [](float t) { return gait(t, 48, 80, 40, 12, 0.06f); }},
      {"crouch", 1.0f, 2, [](float) { return crouching(); }},
      {"aim", 1.0f, 2, [](float) { return aiming(); }},
      {"fire", 0.2f, 5,
       [](float t) {
         KeyPose p = aiming();
         float kick = std::sin(kPi * std::min(1.0f, t * 2.5f)) * (1 - t);
         p.rot[kRUpperArm].x += 12 * kick;
         p.rot[kLUpperArm].x += 10 * kick;
         p.rot[kChest].x -= 4 * kick;
         return p;
       }},
      {"reload", 1.5f, 9,
       [](float t) {
         KeyPose p = aiming();
         float dip = std::sin(kPi * t);
         p.rot[kRUpperArm].x += 35 * dip;  // weapon down
         p.rot[kLUpperArm].x += 55 * dip;  // hand to the magazine and back
         p.rot[kLForearm].x -= 40 * dip;
         p.rot[kHead].x = 18 * dip;
         return p;
       }},
      {"hit", 0.4f, 5,
       [](float t) {
         KeyPose p;
         float f = std::sin(kPi * t) * (1 - 0.5f * t);
         p.rot[kChest].x = -18 * f;
         p.rot[kHead].x = -14 * f;
         p.rot[kLUpperArm].z = -20 * f;
         p.rot[kRUpperArm].z = 20 * f;
         return p;
       }},
      {"death", 1.2f, 9,
       [](float t) {
         KeyPose p;
         float f = 1 - (1 - t) * (1 - t);  // falls faster as it goes
         p.rot[kHips].x = -88 * f;
         p.hips = {0, -0.8f * f, -0.35f * f};
         p.rot[kLUpperArm].z = -70 * f;
         p.rot[kRUpperArm].z = 70 * f;
         p.rot[kLUpperLeg].x = -20 * f;
         p.rot[kHead].x = -20 * f;
         return p;
       }},
      {"cover", 1.0f, 2,
       [](float) {
         KeyPose p = crouching();
         p.rot[kChest].z = 10;
         p.rot[kSpine].x += 10;
         p.rot[kRUpperArm] = {-40, 0, -10};
         p.rot[kRForearm] = {-60, 0, 0};
         return p;
       }},
  };
}

// ---------------------------------------------------------------- uniform texture sets

// The twenty skins: five prints in four palettes (skin = palette × 5 + print), each a
// colour print and the normal map of its cloth, on the soldier's one-metre tile.
const surfaces::Palette kPalettes[4] = {
    {{0.36f, 0.40f, 0.24f}, {0.50f, 0.47f, 0.32f}, {0.22f, 0.25f, 0.16f}, {0.13f, 0.12f, 0.10f}},  // forest
    {{0.70f, 0.60f, 0.43f}, {0.57f, 0.46f, 0.31f}, {0.42f, 0.33f, 0.22f}, {0.84f, 0.77f, 0.60f}},  // desert
    {{0.45f, 0.45f, 0.47f}, {0.30f, 0.31f, 0.33f}, {0.18f, 0.18f, 0.20f}, {0.64f, 0.64f, 0.65f}},  // urban
    {{0.21f, 0.25f, 0.34f}, {0.15f, 0.18f, 0.25f}, {0.09f, 0.11f, 0.15f}, {0.33f, 0.37f, 0.46f}},  // night
};
constexpr surfaces::Print kPrints[5] = {surfaces::Print::Woodland, surfaces::Print::Digital,
                                        surfaces::Print::Tiger, surfaces::Print::Splinter,
                                        surfaces::Print::Plain};
constexpr int kSkins = 20;

struct UniformSet {
  std::vector<uint8_t> print, normal;
};
// Woodland and digital are ripstop, tiger and splinter twill, the plain one a fine weave.
Relief clothOf(surfaces::Print p) {
  switch (p) {
    case surfaces::Print::Woodland:
    case surfaces::Print::Digital:
      return {surfaces::ripstop, 0.006f};
    case surfaces::Print::Tiger:
    case surfaces::Print::Splinter:
      return {surfaces::twill, 0.006f};
    case surfaces::Print::Plain:
      break;
  }
  return {surfaces::weave, 0.005f};
}
UniformSet uniformSet(int skin) {
  const surfaces::Print p = kPrints[skin % 5];
  const Relief cloth = clothOf(p);
  return {surfaces::print(p, kPalettes[skin / 5], 100 + uint32_t(skin)),
          surfaces::normalMap(cloth.height, cloth.depth)};
}

bool writePng(const fs::path& path, const std::vector<uint8_t>& rgb, int size) {
  return stbi_write_png(path.string().c_str(), size, size, 3, rgb.data(), size * 3) != 0;
}

// The sets as files, for the skin screen: skins/soldier_NN.png and its normal map
// skins/soldier_NN_normal.png (the renderer pairs them by name).
void writeSkins(const fs::path& out) {
  fs::create_directories(out / "skins");
  for (int i = 0; i < kSkins; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "soldier_%02d", i);
    const UniformSet set = uniformSet(i);
    if (!writePng(out / "skins" / (std::string(name) + ".png"), set.print, surfaces::kPrintSize) ||
        !writePng(out / "skins" / (std::string(name) + "_normal.png"), set.normal, surfaces::kReliefSize))
      throw std::runtime_error(std::string("cannot write skin ") + name);
  }
}

// Where a bone's joint bends along: towards its one child, else on from its parent.
vec3 boneAxis(int bone) {
  int child = -1, children = 0;
  for (int i = 0; i < kBoneCount; ++i)
    if (kBones[i].parent == bone) child = i, ++children;
  const vec3 head = kBones[bone].head;
  const vec3 to = children == 1 ? kBones[child].head - head : head - kBones[kBones[bone].parent].head;
  return glm::normalize(to);
}

// Skin and cloth near a joint follow both bones it joins, half and half at the joint and
// all the child's a band's width past it, so elbows, knees, shoulders and hips bend in a
// curve instead of showing the joint. The head stays on its own bone (the face is rigid).
SkinWeights jointWeights(vec3 p, int bone) {
  constexpr float kBand = 0.08f;   // metres either side of the joint
  constexpr float kReach = 0.16f;  // how far across the limb the joint's pull reaches
  SkinWeights out;
  out.joints[0] = uint16_t(bone);
  float best = 1e9f;
  auto consider = [&](int child) {
    const int parent = kBones[child].parent;
    if (parent < 0 || child == kHead) return;
    const vec3 axis = boneAxis(child), d = p - kBones[child].head;
    const float t = glm::dot(d, axis);
    const float across = glm::length(d - axis * t);
    if (std::abs(t) >= kBand || across >= kReach) return;
    const float dist = glm::length(d);
    if (dist >= best) return;
    best = dist;
    const float k = glm::smoothstep(-kBand, kBand, t);
    out.joints = {uint16_t(parent), uint16_t(child), 0, 0};
    out.weights = {1 - k, k, 0, 0};
  };
  consider(bone);
  for (int i = 0; i < kBoneCount; ++i)
    if (kBones[i].parent == bone) consider(i);
  return out;
}

enum class Headgear { kHelmet, kBumpHelmet, kBoonie };

// A soldier's look: the uniform's texture set, the kit's colours and what he wears.
struct SoldierLook {
  int skin;
  vec3 vest, helmet, band;
  Headgear headgear = Headgear::kHelmet;
  bool plates = false;  // plate carrier with shoulder armour
};

// The uniform is the first material, so that a skin chosen for the object replaces it.
void buildSoldier(const fs::path& out, const char* file, const SoldierLook& look) {
  GltfFile f;
  const UniformSet set = uniformSet(look.skin);
  const int print = f.addTexture(set.print, surfaces::kPrintSize, surfaces::kPrintSize);
  const int cloth = f.addTexture(set.normal, surfaces::kReliefSize, surfaces::kReliefSize, true);
  enum { kUniform, kSkin, kVest, kHelmet, kBoots, kGear, kBand, kEyeWhite, kFeature };
  f.addMaterial({"Uniform", {1, 1, 1}, 0.9f, 0, {0, 0, 0}, print, {}, cloth});
  f.addMaterial({"Skin", {0.80f, 0.60f, 0.46f}, 0.7f});
  f.addMaterial({"Vest", look.vest, 0.8f, 0, {0, 0, 0}, -1, {surfaces::webbing, 0.008f}});
  f.addMaterial({"Helmet", look.helmet, 0.6f});
  f.addMaterial({"Boots", {0.14f, 0.12f, 0.1f}, 0.7f, 0, {0, 0, 0}, -1, {surfaces::cordura, 0.004f}});
  f.addMaterial({"Gear", {0.2f, 0.2f, 0.18f}, 0.5f, 0.3f, {0, 0, 0}, -1, {surfaces::cordura, 0.004f}});
  f.addMaterial({"Band", look.band, 0.6f});
  f.addMaterial({"EyeWhite", {0.86f, 0.84f, 0.8f}, 0.4f});
  // Pupils, brows and the mouth: one dark paint, so a face costs two draws.
  f.addMaterial({"Features", {0.16f, 0.09f, 0.07f}, 0.6f});

  int root = f.addNode(std::string(file), -1, {0, 0, 0});
  int nodes[kBoneCount];
  for (int i = 0; i < kBoneCount; ++i) {
    vec3 parentHead = kBones[i].parent < 0 ? vec3(0) : kBones[kBones[i].parent].head;
    nodes[i] = f.addNode(kBones[i].name, kBones[i].parent < 0 ? root : nodes[kBones[i].parent],
                         kBones[i].head - parentHead);
  }
  MeshBuilder b;
  // Limbs in rings, so their joints bend smoothly.
  auto limb = [&](int paint, int bone, vec3 from, vec3 to, float w, float d, vec2 taper = {1, 1}) {
    vec3 mid = (from + to) * 0.5f;
    float len = glm::length(to - from);
    b.setSmooth(true);
    b.tube(paint, bone, at(mid), {w, len, d}, taper, std::max(2, int(std::lround(len / 0.06f))));
    b.setSmooth(false);
  };
  // Legs and boots.
  for (int s : {-1, 1}) {
    int up = s < 0 ? kLUpperLeg : kRUpperLeg, lo = s < 0 ? kLLowerLeg : kRLowerLeg,
        ft = s < 0 ? kLFoot : kRFoot;
    float x = 0.1f * s;
    limb(kUniform, up, {x, 0.93f, 0}, {x, 0.48f, 0}, 0.17f, 0.19f, {0.85f, 0.85f});
    b.box(kVest, lo, at({x, 0.5f, 0.085f}), {0.13f, 0.11f, 0.04f});  // knee pad
    limb(kUniform, lo, {x, 0.52f, 0}, {x, 0.12f, 0}, 0.14f, 0.15f, {0.8f, 0.8f});
    b.box(kBoots, ft, at({x, 0.06f, 0.05f}), {0.14f, 0.12f, 0.28f}, {0.9f, 0.8f});
  }
  // Pelvis, torso (bending at the waist), vest, belt, pack.
  b.setSmooth(true);
  b.box(kUniform, kHips, at({0, 0.95f, 0}), {0.36f, 0.18f, 0.22f});
  b.tube(kUniform, kSpine, at({0, 1.16f, 0}), {0.34f, 0.18f, 0.2f}, {1, 1}, 3);
  b.tube(kUniform, kChest, at({0, 1.36f, 0}), {0.4f, 0.24f, 0.22f}, {1.05f, 1}, 3);
  b.setSmooth(false);
  b.box(kGear, kHips, at({0, 1.03f, 0}), {0.38f, 0.05f, 0.24f});
  b.box(kVest, kChest, at({0, 1.33f, 0.01f}), {0.42f, 0.3f, 0.25f}, {0.95f, 0.9f});
  if (look.plates) {
    // Front and back plates over the vest, a collar.
    b.box(kHelmet, kChest, at({0, 1.35f, 0.14f}), {0.3f, 0.28f, 0.03f});
    b.box(kHelmet, kChest, at({0, 1.36f, -0.135f}), {0.3f, 0.28f, 0.03f});
    b.box(kVest, kChest, at({0, 1.48f, 0}), {0.3f, 0.05f, 0.24f}, {0.85f, 0.85f});
  }
  for (float px : {-0.1f, 0.0f, 0.1f})
    b.box(kGear, kChest, at({px, 1.26f, look.plates ? 0.17f : 0.14f}), {0.08f, 0.1f, 0.05f});  // pouches
  b.box(kGear, kChest, at({0, 1.33f, look.plates ? -0.2f : -0.18f}), {0.3f, 0.32f, 0.12f},
        {0.9f, 0.9f});  // pack
  // Arms, band on the left sleeve, gloved hands.
  for (int s : {-1, 1}) {
    int up = s < 0 ? kLUpperArm : kRUpperArm, lo = s < 0 ? kLForearm : kRForearm,
        hd = s < 0 ? kLHand : kRHand;
    float x = 0.21f * s;
    if (look.plates)
      b.box(kHelmet, up, at({x + 0.015f * s, 1.44f, 0}), {0.16f, 0.13f, 0.18f}, {0.8f, 0.8f});  // armour
    else
      b.box(kVest, up, at({x + 0.01f * s, 1.45f, 0}), {0.14f, 0.1f, 0.16f});  // shoulder pad
    limb(kUniform, up, {x, 1.47f, 0}, {x + 0.02f * s, 1.16f, 0}, 0.11f, 0.12f, {0.9f, 0.9f});
    if (s < 0) b.box(kBand, up, at({x, 1.33f, 0}), {0.125f, 0.05f, 0.135f});
    limb(kUniform, lo, {x + 0.02f * s, 1.19f, 0}, {x + 0.03f * s, 0.95f, 0}, 0.1f, 0.1f, {0.85f, 0.85f});
    // The hand hangs palm inwards: palm, four fingers curled a little towards the thigh,
    // a thumb forward.
    const float hx = x + 0.03f * s;
    b.box(kGear, hd, at({hx, 0.885f, 0.01f}), {0.04f, 0.08f, 0.085f});
    for (int k = 0; k < 4; ++k)
      b.box(kGear, hd, at({hx - 0.006f * s, 0.815f, -0.024f + 0.0195f * float(k)}, {0, 0, -12.0f * float(s)}),
            {0.028f, 0.07f, 0.017f});
    b.box(kGear, hd, at({hx - 0.012f * s, 0.87f, 0.06f}, {25, 0, 0}), {0.024f, 0.055f, 0.024f});
  }
  // Neck, head with a face, headgear.
  b.setSmooth(true);
  b.box(kSkin, kNeck, at({0, 1.53f, 0}), {0.1f, 0.08f, 0.1f});
  b.setSmooth(false);
  b.box(kSkin, kHead, at({0, 1.66f, 0.01f}), {0.2f, 0.22f, 0.22f}, {0.95f, 0.9f});
  for (int s : {-1, 1}) {
    const float ex = 0.047f * float(s);
    b.box(kEyeWhite, kHead, at({ex, 1.667f, 0.114f}), {0.042f, 0.024f, 0.01f});
    b.box(kFeature, kHead, at({ex, 1.667f, 0.118f}), {0.018f, 0.02f, 0.01f});  // pupil
    b.box(kFeature, kHead, at({ex, 1.693f, 0.113f}, {0, 0, -6.0f * float(s)}),
          {0.05f, 0.012f, 0.014f});                                                       // brow
    b.box(kSkin, kHead, at({0.104f * float(s), 1.655f, 0.0f}), {0.018f, 0.05f, 0.035f});  // ear
  }
  b.box(kSkin, kHead, at({0, 1.635f, 0.122f}), {0.03f, 0.045f, 0.03f}, {0.6f, 0.5f});  // nose
  b.box(kFeature, kHead, at({0, 1.598f, 0.115f}), {0.062f, 0.012f, 0.01f});            // mouth
  switch (look.headgear) {
    case Headgear::kHelmet:
      b.box(kHelmet, kHead, at({0, 1.76f, 0}), {0.25f, 0.1f, 0.27f}, {0.8f, 0.78f});
      b.box(kHelmet, kHead, at({0, 1.715f, 0.005f}), {0.27f, 0.03f, 0.29f});
      b.box(kGear, kHead, at({0, 1.745f, 0.125f}), {0.16f, 0.035f, 0.02f});  // goggles, pushed up
      break;
    case Headgear::kBumpHelmet:
      // Cut high over the ears, a rail each side and a mount at the front.
      b.box(kHelmet, kHead, at({0, 1.755f, -0.005f}), {0.235f, 0.09f, 0.25f}, {0.78f, 0.76f});
      for (int s : {-1, 1}) b.box(kGear, kHead, at({0.118f * float(s), 1.735f, 0}), {0.015f, 0.03f, 0.16f});
      b.box(kGear, kHead, at({0, 1.77f, 0.12f}), {0.05f, 0.04f, 0.025f});
      break;
    case Headgear::kBoonie:
      // Soft crown and a wide floppy brim, shading the eyes.
      b.box(kHelmet, kHead, at({0, 1.76f, 0}), {0.23f, 0.09f, 0.25f}, {0.85f, 0.85f});
      b.cylinder(kHelmet, kHead, at({0, 1.718f, 0.005f}), 0.2f, 0.018f, 10, 0.17f);
      b.box(kBand, kHead, at({0, 1.74f, 0}), {0.235f, 0.02f, 0.255f});
      break;
  }

  b.weigh(jointWeights);
  int mesh = f.addMesh("Soldier", b, true);
  int body = f.addNode("Body", root, {0, 0, 0});
  std::vector<int> joints(nodes, nodes + kBoneCount);
  std::vector<mat4> inv;
  for (int i = 0; i < kBoneCount; ++i) inv.push_back(glm::translate(mat4(1), -kBones[i].head));
  f.attachMesh(body, mesh, f.addSkin(joints, inv));

  const auto defs = clips();
  for (std::string_view want : tz::humanoid::kClips)
    if (std::none_of(defs.begin(), defs.end(), [&](const ClipDef& c) { return want == c.name; }))
      throw std::runtime_error("the soldier has no clip " + std::string(want));
  for (const ClipDef& c : defs) {
    std::vector<GltfFile::Track> tracks(kBoneCount);
    for (int i = 0; i < kBoneCount; ++i) tracks[i].node = nodes[i];
    for (int k = 0; k < c.keys; ++k) {
      float phase = c.keys > 1 ? float(k) / float(c.keys - 1) : 0;
      KeyPose p = c.pose(phase);
      for (int i = 0; i < kBoneCount; ++i) {
        tracks[i].times.push_back(phase * c.seconds);
        tracks[i].rotations.push_back(quat(glm::radians(p.rot[i])));
      }
      vec3 hipRest = kBones[kHips].head;
      tracks[kHips].translations.push_back(hipRest + p.hips);
    }
    f.addClip(c.name, tracks);
  }
  if (!f.write(out / file)) throw std::runtime_error(std::string("cannot write ") + file);
}

// ---------------------------------------------------------------- weapons and props

// One node with one mesh, plus named marker nodes (a muzzle, a light), written to `file`.
void writeMeshFile(GltfFile& f, const fs::path& out, const std::string& file,
                   const std::function<void(MeshBuilder&)>& shape,
                   const std::map<std::string, vec3>& markers) {
  MeshBuilder b;
  shape(b);
  int root = f.addNode(file.substr(0, file.find('.')), -1, {0, 0, 0});
  f.attachMesh(root, f.addMesh(file, b, false));
  for (const auto& [name, p] : markers) f.addNode(name, root, p);
  if (!f.write(out / file)) throw std::runtime_error("cannot write " + file);
}

// A static model: one node with one mesh, plus named marker nodes (a muzzle).
void writeStatic(const fs::path& out, const std::string& file, const std::vector<Paint>& paints,
                 const std::function<void(MeshBuilder&)>& shape,
                 const std::map<std::string, vec3>& markers = {}) {
  GltfFile f;
  for (const Paint& p : paints) f.addMaterial(p);
  writeMeshFile(f, out, file, shape, markers);
}

const Paint kGunMetal{"GunMetal", {0.16f, 0.17f, 0.18f}, 0.4f, 0.8f};
const Paint kPolymer{"Polymer", {0.13f, 0.13f, 0.13f}, 0.7f, 0, {0, 0, 0}, -1, {surfaces::stipple, 0.006f}};
const Paint kWoodStock{"Wood", {0.45f, 0.28f, 0.15f}, 0.6f, 0, {0, 0, 0}, -1, {surfaces::grain, 0.006f}};

// Origin at the grip, muzzle along +z.
void pistol(MeshBuilder& b) {
  b.box(0, 0, at({0, 0.055f, 0.06f}), {0.032f, 0.035f, 0.19f});                // slide
  b.box(1, 0, at({0, 0.025f, 0.055f}), {0.03f, 0.025f, 0.17f});                // frame
  b.box(1, 0, at({0, -0.035f, -0.005f}, {-15, 0, 0}), {0.03f, 0.1f, 0.045f});  // grip
  b.box(1, 0, at({0, 0.0f, 0.06f}), {0.006f, 0.03f, 0.05f});                   // trigger guard
  b.cylinder(0, 0, at({0, 0.055f, 0.16f}, {90, 0, 0}), 0.009f, 0.02f, 8);      // muzzle
  b.box(0, 0, at({0, 0.077f, 0.145f}), {0.006f, 0.01f, 0.008f});               // front sight
  b.box(0, 0, at({0, 0.077f, -0.025f}), {0.024f, 0.01f, 0.008f});              // rear sight
}

void rifle(MeshBuilder& b) {
  b.box(0, 0, at({0, 0.03f, 0.1f}), {0.05f, 0.07f, 0.32f});                           // receiver
  b.box(2, 0, at({0, 0.03f, 0.36f}), {0.055f, 0.06f, 0.22f}, {0.9f, 1});              // handguard
  b.cylinder(0, 0, at({0, 0.04f, 0.6f}, {90, 0, 0}), 0.011f, 0.3f, 8);                // barrel
  b.cylinder(0, 0, at({0, 0.04f, 0.76f}, {90, 0, 0}), 0.016f, 0.05f, 8);              // flash hider
  b.box(0, 0, at({0, 0.085f, 0.47f}), {0.008f, 0.05f, 0.012f});                       // front sight post
  b.box(0, 0, at({0, 0.075f, 0.08f}), {0.022f, 0.012f, 0.2f});                        // rail
  b.box(0, 0, at({0, 0.1f, 0.05f}), {0.03f, 0.03f, 0.07f});                           // rear sight
  b.box(1, 0, at({0, -0.06f, 0.17f}, {12, 0, 0}), {0.03f, 0.14f, 0.06f}, {1, 0.8f});  // magazine
  b.box(1, 0, at({0, -0.04f, -0.01f}, {-18, 0, 0}), {0.034f, 0.1f, 0.045f});          // pistol grip
  b.box(2, 0, at({0, 0.01f, -0.2f}), {0.045f, 0.09f, 0.26f}, {1, 0.7f});              // stock
  b.box(1, 0, at({0, 0.0f, -0.34f}), {0.048f, 0.12f, 0.03f});                         // butt plate
}

const Paint kCrateWood{"CrateWood", {0.62f, 0.45f, 0.25f}, 0.9f, 0, {0, 0, 0}, -1, {surfaces::planks, 0.01f}};
const Paint kCrateFrame{"CrateFrame", {0.42f, 0.29f, 0.15f},    0.9f, 0, {0, 0, 0},
                        -1,           {surfaces::grain, 0.004f}};
const Paint kDrum{"Drum", {0.62f, 0.17f, 0.11f}, 0.5f, 0.6f};
const Paint kLampGlow{"LampGlow", {1.0f, 0.92f, 0.7f}, 0.3f, 0, {3.0f, 2.6f, 1.8f}};
const Paint kTyre{"Tyre", {0.08f, 0.08f, 0.08f}, 0.9f};
const Paint kGlass{"Glass", {0.25f, 0.35f, 0.42f}, 0.1f, 0.2f};
const Paint kChrome{"Chrome", {0.7f, 0.7f, 0.72f}, 0.2f, 1.0f};

// Crate and drum match the unit box and cylinder primitives (centred; the cylinder 1 wide
// and 2 tall), so a scene swaps the mesh name and keeps its scales and colliders.
void crate(MeshBuilder& b) {
  b.box(0, 0, at({0, 0, 0}), {0.96f, 0.96f, 0.96f});
  for (int e = 0; e < 4; ++e) {  // frame edges
    float x = e & 1 ? 0.47f : -0.47f, z = e & 2 ? 0.47f : -0.47f;
    b.box(1, 0, at({x, 0, z}), {0.08f, 1.0f, 0.08f});
    b.box(1, 0, at({0, e < 2 ? -0.47f : 0.47f, e & 1 ? 0.47f : -0.47f}), {1.0f, 0.08f, 0.08f});
    b.box(1, 0, at({e & 1 ? 0.47f : -0.47f, e < 2 ? -0.47f : 0.47f, 0}), {0.08f, 0.08f, 1.0f});
  }
}

void drum(MeshBuilder& b) {
  b.cylinder(0, 0, at({0, 0, 0}), 0.48f, 2.0f, 12);
  for (float y : {-0.9f, -0.35f, 0.35f, 0.9f}) b.cylinder(0, 0, at({0, y, 0}), 0.5f, 0.07f, 12);
}

// ---------------------------------------------------------------- the yard

// Tiles of one metre for the yard's materials, seamless, at the colour prints' density.
using Tile = std::vector<uint8_t>;
constexpr int kTile = surfaces::kPrintSize;

float grain(int x, int y, uint32_t seed) { return surfaces::hash01(x, y, seed); }

Tile tile(const std::function<vec3(int, int)>& px) {
  Tile out(size_t(kTile) * kTile * 3);
  for (int y = 0; y < kTile; ++y)
    for (int x = 0; x < kTile; ++x) {
      vec3 c = glm::clamp(px(x, y), vec3(0), vec3(1));
      for (int k = 0; k < 3; ++k) out[(size_t(y) * kTile + x) * 3 + k] = uint8_t(std::lround(c[k] * 255));
    }
  return out;
}

// Bricks of 25 × 12.5 cm in running bond, a tone per brick, light mortar.
Tile brick() {
  return tile([](int x, int y) {
    int row = y / 8, xs = (x + (row % 2) * 8) % kTile, brickX = xs / 16;
    if (y % 8 == 7 || xs % 16 == 15) return vec3(0.72f, 0.7f, 0.64f);
    float tone = 0.82f + 0.18f * grain(brickX, row, 3) + 0.05f * grain(x, y, 4);
    return vec3(0.66f, 0.33f, 0.22f) * tone;
  });
}
// The bricks' relief, its mortar joints on the print's (the last texel row and column
// of each brick, so the grooves are shifted half a joint).
float brickRelief(float u, float v) {
  const float row = std::floor(v * 8 + 1.0f / 16);
  const float x = surfaces::fract(u * 4 + (int(row) % 2 ? 0.5f : 0.0f) + 1.0f / 32);
  const float y = surfaces::fract(v * 8 + 1.0f / 16);
  return std::min(surfaces::boardProfile(x, 0.04f), surfaces::boardProfile(y, 0.08f));
}

// Cast concrete: fine speckle, faint pour lines every half metre.
Tile concrete() {
  return tile([](int x, int y) {
    float v = 0.9f + 0.1f * grain(x / 2, y / 2, 5) - (y % 32 == 0 ? 0.06f : 0.0f);
    return vec3(v);
  });
}

// Diagonal yellow and black bands, half a metre apart.
Tile hazard() {
  return tile([](int x, int y) {
    bool dark = ((x + y) % 32) >= 16;
    float wear = 0.9f + 0.1f * grain(x, y, 6);
    return (dark ? vec3(0.1f, 0.1f, 0.1f) : vec3(0.95f, 0.72f, 0.1f)) * wear;
  });
}

// Burlap: a fine weave, a few darker threads.
Tile burlap() {
  return tile([](int x, int y) {
    float weave = (x + y) % 2 ? 0.95f : 1.0f;
    float thread = (x % 16 == 5 || y % 16 == 11) ? 0.92f : 1.0f;
    return vec3(weave * thread * (0.94f + 0.06f * grain(x, y, 7)));
  });
}

// Corrugated steel: ribs every 25 cm, lit on one flank, in shadow on the other.
Tile corrugated() {
  return tile([](int x, int y) {
    const float rib[8] = {1.0f, 0.97f, 0.9f, 0.8f, 0.74f, 0.8f, 0.9f, 0.97f};
    return vec3(rib[(x % 16) / 2] * (0.95f + 0.05f * grain(x, y, 8)));
  });
}
// The ribs' relief, crests where the print is lightest.
float ribRelief(float u, float) { return 0.5f + 0.5f * std::cos(2 * surfaces::kPi * u * 4); }

// A prop with textured materials. Paints name their tile by index into `tiles`.
void writeProp(const fs::path& out, const std::string& file, const std::vector<Paint>& paints,
               const std::vector<Tile>& tiles, const std::function<void(MeshBuilder&)>& shape,
               const std::map<std::string, vec3>& markers = {}) {
  GltfFile f;
  std::map<int, int> texture;  // tile -> the file's texture, for the tiles the paints use
  for (Paint p : paints) {
    if (p.texture >= 0) {
      auto [it, added] = texture.try_emplace(p.texture, 0);
      if (added) it->second = f.addTexture(tiles[p.texture], kTile, kTile);
      p.texture = it->second;
    }
    f.addMaterial(p);
  }
  writeMeshFile(f, out, file, shape, markers);
}

enum YardTile { kBrickTile, kConcreteTile, kHazardTile, kBurlapTile, kCorrugatedTile };
const Paint kBrick{"Brick", {1, 1, 1}, 0.9f, 0, {0, 0, 0}, kBrickTile, {brickRelief, 0.008f}};
const Paint kConcrete{"Concrete", {0.66f, 0.65f, 0.62f}, 0.95f, 0, {0, 0, 0}, kConcreteTile};
const Paint kBlockwork{"Blockwork",   {0.66f, 0.65f, 0.62f},     0.95f, 0, {0, 0, 0},
                       kConcreteTile, {surfaces::blocks, 0.012f}};
const Paint kHazard{"Hazard", {1, 1, 1}, 0.7f, 0, {0, 0, 0}, kHazardTile};
const Paint kSandbag{"Sandbag",   {0.66f, 0.58f, 0.42f},    0.95f, 0, {0, 0, 0},
                     kBurlapTile, {surfaces::weave, 0.004f}};
const Paint kContainerSteel{"ContainerSteel", {0.9f, 0.9f, 0.9f}, 0.6f, 0.5f, {0, 0, 0},
                            kCorrugatedTile,  {ribRelief, 0.012f}};
const Paint kSteel{"Steel", {0.2f, 0.21f, 0.22f}, 0.5f, 0.7f};
const Paint kRoofRed{"RoofRed", {0.6f, 0.2f, 0.15f},           0.6f, 0.5f, {0, 0, 0},
                     -1,        {surfaces::corrugated, 0.006f}};

// A stand-alone blockwork wall panel: 4 m long, 2.5 m high, origin at the ground.
void wall(MeshBuilder& b) {
  b.box(0, 0, at({0, 1.25f, 0}), {4.0f, 2.5f, 0.3f});
  b.box(0, 0, at({0, 2.55f, 0}), {4.1f, 0.1f, 0.36f});                              // coping
  for (float x : {-1.9f, 1.9f}) b.box(0, 0, at({x, 1.3f, 0}), {0.3f, 2.6f, 0.4f});  // piers
}

// A run of the yard's outer wall: 32 m long, 4.5 m high, 1 m thick, origin at the ground
// in its middle. Brick between concrete piers every 4 m, a hazard band at the foot. The
// runs end half a bay past a pier, so two runs end to end keep the 4 m rhythm.
constexpr float kRunLength = 32, kRunHeight = 4.5f;
void yardWall(MeshBuilder& b) {
  enum { kConcretePaint, kBrickPaint, kHazardPaint };
  b.box(kBrickPaint, 0, at({0, 2.5f, 0}), {kRunLength, 3.9f, 0.9f});
  b.box(kHazardPaint, 0, at({0, 0.3f, 0}), {kRunLength, 0.6f, 0.92f});
  b.box(kConcretePaint, 0, at({0, 4.45f, 0}), {kRunLength, 0.2f, 1.04f});  // coping
  for (float x = -kRunLength / 2 + 2; x < kRunLength / 2; x += 4) {
    b.box(kConcretePaint, 0, at({x, 2.2f, 0}), {0.5f, 4.4f, 1.0f});
    b.box(kConcretePaint, 0, at({x, 4.6f, 0}), {0.6f, 0.1f, 1.1f}, {0.8f, 0.8f});  // pier cap
  }
}

// A guard tower: a 3 × 3 m blockwork base 5 m high with a steel door, a walled lookout
// on it and a red roof, 7.5 m in all. Origin at the ground; the door faces +z.
void tower(MeshBuilder& b) {
  enum { kConcretePaint, kSteelPaint, kRoofPaint, kHazardPaint };
  b.box(kConcretePaint, 0, at({0, 2.5f, 0}), {3.0f, 5.0f, 3.0f});
  b.box(kHazardPaint, 0, at({0, 0.25f, 0}), {3.02f, 0.5f, 3.02f});
  b.box(kSteelPaint, 0, at({0, 1.05f, 1.5f}), {1.0f, 2.1f, 0.08f});  // door
  for (int s = 0; s < 4; ++s) {
    mat4 face = glm::rotate(mat4(1), float(s) * kPi / 2, {0, 1, 0});
    b.box(kSteelPaint, 0, face * at({0, 3.6f, 1.5f}), {0.7f, 0.12f, 0.06f});      // firing slit
    b.box(kConcretePaint, 0, face * at({0, 5.65f, 1.64f}), {3.4f, 0.9f, 0.12f});  // parapet
  }
  b.box(kConcretePaint, 0, at({0, 5.1f, 0}), {3.4f, 0.2f, 3.4f});  // lookout floor
  for (int l = 0; l < 4; ++l)
    b.box(kSteelPaint, 0, at({l & 1 ? 1.6f : -1.6f, 6.15f, l & 2 ? 1.6f : -1.6f}), {0.14f, 1.9f, 0.14f});
  b.box(kRoofPaint, 0, at({0, 7.3f, 0}), {3.8f, 0.4f, 3.8f}, {0.55f, 0.55f});
}

// A street lamp 5 m high, its arm along +z; the glowing head hangs 0.9 m out, where the
// "Light" node is.
const vec3 kLampLight{0, 4.8f, 0.9f};
void lamp(MeshBuilder& b) {
  enum { kPostPaint, kGlowPaint };
  b.box(kPostPaint, 0, at({0, 0.15f, 0}), {0.4f, 0.3f, 0.4f}, {0.8f, 0.8f});
  b.cylinder(kPostPaint, 0, at({0, 2.6f, 0}), 0.09f, 4.8f, 8, 0.06f);
  b.box(kPostPaint, 0, at({0, 4.98f, 0.45f}), {0.08f, 0.08f, 0.9f});
  b.box(kPostPaint, 0, at({0, 4.95f, 0.9f}), {0.42f, 0.16f, 0.36f}, {0.6f, 0.6f});  // shade
  b.box(kGlowPaint, 0, at(kLampLight + vec3(0, 0.06f, 0)), {0.34f, 0.06f, 0.28f});  // lens
  b.cylinder(kGlowPaint, 0, at(kLampLight), 0.12f, 0.08f, 8, 0.16f);                // bulb
}

// Cover pieces fit the unit box the scenes scale them from (like the crate): built at
// their real size, so the texture keeps one tile per metre, then stored shrunk to 1 m.
void unitFit(MeshBuilder& b, vec3 size, const std::function<void(MeshBuilder&)>& shape) {
  shape(b);
  b.fitUnitBox(size);
}

// High cover: a cast concrete barrier 2.4 × 2.6 × 0.9 m, a little narrower at the top,
// with a foot, a seam and two lifting eyes.
constexpr vec3 kHighCover{2.4f, 2.6f, 0.9f};
void highCover(MeshBuilder& b) {
  enum { kConcretePaint, kSteelPaint, kHazardPaint };
  const float y0 = -kHighCover.y / 2;
  b.box(kConcretePaint, 0, at({0, y0 + 0.2f, 0}), {2.4f, 0.4f, 0.9f});
  b.box(kConcretePaint, 0, at({0, y0 + 1.45f, 0}), {2.3f, 2.1f, 0.84f}, {1, 0.85f});
  b.box(kHazardPaint, 0, at({0, y0 + 0.48f, 0}), {2.32f, 0.16f, 0.86f});
  for (float x : {-0.6f, 0.6f}) b.box(kSteelPaint, 0, at({x, y0 + 2.55f, 0}), {0.16f, 0.1f, 0.06f});
}

// Low cover: three courses of sandbags, 3.2 × 1.1 × 0.9 m, each course half a bag along.
constexpr vec3 kLowCover{3.2f, 1.1f, 0.9f};
void lowCover(MeshBuilder& b) {
  const int perCourse = 5;
  const float bag = kLowCover.x / perCourse, course = kLowCover.y / 3;
  for (int c = 0; c < 3; ++c) {
    const float y = -kLowCover.y / 2 + course * (float(c) + 0.5f);
    const float shift = c % 2 ? bag / 2 : 0;
    for (int i = 0; i <= perCourse; ++i) {
      float x0 = std::max(-kLowCover.x / 2, -kLowCover.x / 2 + bag * float(i) - shift),
            x1 = std::min(kLowCover.x / 2, -kLowCover.x / 2 + bag * float(i + 1) - shift);
      if (x1 - x0 < 0.05f) continue;
      // A bag bulges: it swells from its seams to its middle, top and bottom.
      const vec3 full{x1 - x0 - 0.03f, course / 2, 0.9f - 0.04f * float(c)};
      const vec2 seam{0.9f, 0.72f};
      b.box(0, 0, at({(x0 + x1) / 2, y - course / 4, 0}), full * vec3(seam.x, 1, seam.y), 1.0f / seam);
      b.box(0, 0, at({(x0 + x1) / 2, y + course / 4, 0}), full, seam);
    }
  }
}

// A shipping container, 7 × 2.6 × 2.6 m along x, its doors at +x; plain light steel so
// the scene's colour paints it.
constexpr vec3 kContainer{7.0f, 2.6f, 2.6f};
void container(MeshBuilder& b) {
  enum { kBodyPaint, kFramePaint };
  const vec3 h = kContainer / 2.0f;
  b.box(kBodyPaint, 0, at({0, 0, 0}), kContainer - vec3(0.1f));
  const vec3 in = h - vec3(0.08f);
  for (int e = 0; e < 4; ++e) {  // corner posts and the rails along the top and the foot
    const float a = e & 1 ? 1.0f : -1.0f, c = e & 2 ? 1.0f : -1.0f;
    b.box(kFramePaint, 0, at({a * in.x, 0, c * in.z}), {0.16f, kContainer.y, 0.16f});
    b.box(kFramePaint, 0, at({0, a * in.y, c * in.z}), {kContainer.x, 0.16f, 0.16f});
    b.box(kFramePaint, 0, at({a * in.x, c * in.y, 0}), {0.16f, 0.16f, kContainer.z});
  }
  for (float z : {-0.9f, -0.35f, 0.35f, 0.9f})  // locking bars on the doors
    b.box(kFramePaint, 0, at({h.x - 0.02f, 0, z}), {0.06f, kContainer.y - 0.3f, 0.05f});
  b.box(kFramePaint, 0, at({h.x - 0.03f, 0, 0}), {0.04f, kContainer.y - 0.3f, 0.03f});  // door seam
}

// The supply drone: a quad-rotor 1.1 m across with a box slung under it, origin at its
// body's centre, a red and a green light at the front arms.
void drone(MeshBuilder& b) {
  enum { kBodyPaint, kRotorPaint, kCargoPaint, kRedPaint, kGreenPaint };
  b.box(kBodyPaint, 0, at({0, 0, 0}), {0.34f, 0.12f, 0.42f}, {0.8f, 0.8f});
  for (int a = 0; a < 4; ++a) {
    const float yaw = 45.0f + 90.0f * float(a);
    const mat4 arm = at({0, 0.02f, 0}, {0, yaw, 0});
    b.box(kBodyPaint, 0, arm * at({0, 0, 0.32f}), {0.05f, 0.04f, 0.5f});
    b.cylinder(kBodyPaint, 0, arm * at({0, 0.06f, 0.55f}), 0.04f, 0.1f, 8);     // motor
    b.cylinder(kRotorPaint, 0, arm * at({0, 0.12f, 0.55f}), 0.2f, 0.015f, 12);  // rotor disc
    if (a == 0 || a == 3)
      b.box(a == 0 ? kGreenPaint : kRedPaint, 0, arm * at({0, -0.02f, 0.55f}), vec3(0.05f));
  }
  for (float x : {-0.12f, 0.12f}) b.box(kBodyPaint, 0, at({x, -0.14f, 0}), {0.02f, 0.16f, 0.02f});  // slings
  b.box(kCargoPaint, 0, at({0, -0.3f, 0}), {0.3f, 0.2f, 0.3f});
}

// A watch camera, its lens along +z (the way the camera faces), origin at its middle:
// a housing under a sun shield, dark glass and a red tally light.
void watchCamera(MeshBuilder& b) {
  enum { kHousingPaint, kTrimPaint, kGlassPaint, kTallyPaint };
  b.box(kHousingPaint, 0, at({0, 0, 0}), {0.26f, 0.24f, 0.5f});
  b.box(kHousingPaint, 0, at({0, 0.15f, 0.04f}), {0.32f, 0.03f, 0.6f});  // sun shield
  b.box(kTrimPaint, 0, at({0, 0, 0.27f}), {0.22f, 0.2f, 0.05f});         // bezel
  b.cylinder(kGlassPaint, 0, at({0, 0, 0.3f}, {90, 0, 0}), 0.07f, 0.02f, 10);
  b.box(kTallyPaint, 0, at({0.08f, 0.07f, 0.3f}), vec3(0.025f));
  b.box(kTrimPaint, 0, at({0, -0.16f, -0.1f}), {0.08f, 0.1f, 0.08f});  // swivel
}

void buildYardProps(const fs::path& out) {
  const std::vector<Tile> tiles = {brick(), concrete(), hazard(), burlap(), corrugated()};
  writeProp(out, "wall.glb", {kBlockwork}, tiles, wall);
  writeProp(out, "wall_run.glb", {kConcrete, kBrick, kHazard}, tiles, yardWall);
  writeProp(out, "tower.glb", {kBlockwork, kSteel, kRoofRed, kHazard}, tiles, tower);
  writeProp(out, "lamp.glb", {kSteel, kLampGlow}, tiles, lamp, {{"Light", kLampLight}});
  writeProp(out, "cover_high.glb", {kConcrete, kSteel, kHazard}, tiles,
            [](MeshBuilder& b) { unitFit(b, kHighCover, highCover); });
  writeProp(out, "cover_low.glb", {kSandbag}, tiles, [](MeshBuilder& b) { unitFit(b, kLowCover, lowCover); });
  writeProp(out, "drone.glb",
            {{"DroneBody", {0.85f, 0.6f, 0.15f}, 0.5f, 0.3f},
             {"Rotor", {0.12f, 0.12f, 0.13f}, 0.6f},
             {"Cargo", {0.4f, 0.45f, 0.3f}, 0.9f},
             {"NavRed", {0.9f, 0.1f, 0.05f}, 0.4f, 0, {2.0f, 0.2f, 0.1f}},
             {"NavGreen", {0.1f, 0.9f, 0.2f}, 0.4f, 0, {0.2f, 2.0f, 0.3f}}},
            tiles, drone);
  writeProp(out, "cctv.glb",
            {{"Housing", {0.86f, 0.87f, 0.85f}, 0.5f, 0.2f},
             {"Trim", {0.15f, 0.15f, 0.16f}, 0.5f, 0.6f},
             {"Lens", {0.05f, 0.07f, 0.1f}, 0.1f, 0.2f},
             {"Tally", {0.9f, 0.1f, 0.05f}, 0.4f, 0, {2.5f, 0.2f, 0.1f}}},
            tiles, watchCamera);
  writeProp(out, "container.glb", {kContainerSteel, kSteel}, tiles,
            [](MeshBuilder& b) { unitFit(b, kContainer, container); });
}

// A small hatchback; paint 0 takes the chosen skin texture (one tile over the body).
void car(MeshBuilder& b) {
  b.box(0, 0, at({0, 0.55f, 0}), {1.7f, 0.55f, 3.8f}, {0.97f, 0.96f});     // body
  b.box(0, 0, at({0, 1.05f, -0.25f}), {1.5f, 0.5f, 2.1f}, {0.85f, 0.8f});  // cabin
  // Glass sits just proud of the cabin's sloped faces.
  b.box(1, 0, at({0, 1.08f, 0.67f}, {-38, 0, 0}), {1.2f, 0.4f, 0.03f});    // windscreen
  b.box(1, 0, at({0, 1.08f, -1.19f}, {36, 0, 0}), {1.15f, 0.38f, 0.03f});  // rear window
  for (float x : {-0.715f, 0.715f})
    b.box(1, 0, at({x, 1.08f, -0.25f}, {0, 0, x < 0 ? -8.0f : 8.0f}), {0.03f, 0.3f, 1.5f});
  for (int w = 0; w < 4; ++w) {
    vec3 p(w & 1 ? 0.78f : -0.78f, 0.33f, w & 2 ? 1.25f : -1.25f);
    b.cylinder(2, 0, at(p, {0, 0, 90}), 0.33f, 0.24f, 12);
    b.cylinder(3, 0, at(p + vec3(w & 1 ? 0.125f : -0.125f, 0, 0), {0, 0, 90}), 0.17f, 0.02f, 10);
  }
  for (float x : {-0.55f, 0.55f}) b.box(4, 0, at({x, 0.65f, 1.905f}), {0.3f, 0.12f, 0.02f});  // headlights
  b.box(3, 0, at({0, 0.38f, 1.92f}), {1.6f, 0.12f, 0.08f});                                   // bumper
  b.box(3, 0, at({0, 0.38f, -1.92f}), {1.6f, 0.12f, 0.08f});
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: modelgen OUTDIR\n");
    return 2;
  }
  fs::path out = argv[1];
  fs::create_directories(out);
  try {
    // Player: olive and sand camouflage, dark-green kit; enemies: grey urban, black kit, red band.
    // The player wears the first skin (forest woodland) unless a skin replaces it; the
    // enemies the urban woodland, black kit and the red band.
    writeSkins(out);
    buildSoldier(out, "soldier_player.glb",
                 {0, {0.24f, 0.3f, 0.2f}, {0.3f, 0.36f, 0.24f}, {0.2f, 0.45f, 0.85f}});
    const SoldierLook rifleman{10, {0.13f, 0.13f, 0.14f}, {0.18f, 0.18f, 0.2f}, {0.8f, 0.12f, 0.1f}};
    buildSoldier(out, "soldier_enemy.glb", rifleman);
    buildSoldier(out, "soldier_rifleman.glb", rifleman);
    // The enemy kinds read apart at a distance: the rusher heavy and dark in a low helmet,
    // the marksman in desert colours under a wide-brimmed hat; all keep the red band.
    buildSoldier(
        out, "soldier_rusher.glb",
        {12, {0.3f, 0.1f, 0.08f}, {0.1f, 0.1f, 0.11f}, {0.85f, 0.1f, 0.08f}, Headgear::kBumpHelmet, true});
    buildSoldier(out, "soldier_marksman.glb",
                 {6, {0.42f, 0.36f, 0.24f}, {0.36f, 0.33f, 0.22f}, {0.8f, 0.12f, 0.1f}, Headgear::kBoonie});
    writeStatic(out, "pistol.glb", {kGunMetal, kPolymer}, pistol, {{"Muzzle", {0, 0.055f, 0.175f}}});
    writeStatic(out, "rifle.glb", {kGunMetal, kPolymer, kWoodStock}, rifle, {{"Muzzle", {0, 0.04f, 0.785f}}});
    writeStatic(out, "crate.glb", {kCrateWood, kCrateFrame}, crate);
    writeStatic(out, "barrel.glb", {kDrum}, drum);
    buildYardProps(out);
    const std::pair<const char*, vec3> cars[] = {{"car_blue.glb", {0.15f, 0.35f, 0.8f}},
                                                 {"car_white.glb", {0.92f, 0.92f, 0.9f}},
                                                 {"car_red.glb", {0.8f, 0.12f, 0.1f}}};
    for (const auto& [file, paint] : cars)
      writeStatic(out, file, {{"CarPaint", paint, 0.35f, 0.4f}, kGlass, kTyre, kChrome, kLampGlow}, car);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "modelgen: %s\n", e.what());
    return 1;
  }
  return 0;
}
