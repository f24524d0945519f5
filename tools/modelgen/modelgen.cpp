// The game's models, built from code at build time and written as glTF 2.0 binaries:
// a rigged soldier with its clips (player and enemy variants), pistol and rifle, the
// props of the yard and the three cars. Stylised low-poly: flat-shaded boxes, prisms and
// cylinders, one palette (docs/art.md), texture coordinates at one tile per metre.
//   modelgen OUTDIR   -> OUTDIR/*.glb
// Output is deterministic. Axes as the game uses them: +y up, +z forward, +x right.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <glm/gtc/type_ptr.hpp>

#include "engine/model/humanoid.h"
#include "landmarks.h"
#include "tiles.h"

namespace {

using namespace modelgen;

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
    buildLandmarks(out);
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
