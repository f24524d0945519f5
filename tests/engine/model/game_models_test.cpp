// The build's own models: each loads, each character has the bones and clips the game
// reads, each weapon has its muzzle; the surfaces that carry relief have normal maps, and
// the twenty uniform texture sets are complete.
#include <gtest/gtest.h>
#include <tiny_gltf.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <glm/glm.hpp>
#include <iterator>
#include <set>

#include "engine/model/gltf_loader.h"
#include "engine/model/humanoid.h"

namespace tz {
namespace {

namespace fs = std::filesystem;

TEST(GameModels, EveryModelLoadsAndCarriesWhatTheGameReads) {
  const fs::path dir = fs::path(TZ_BUILD_ASSETS) / "models";
  int models = 0, characters = 0;
  for (const auto& e : fs::directory_iterator(dir)) {
    if (e.path().extension() != ".glb" && e.path().extension() != ".gltf") continue;
    SCOPED_TRACE(e.path().string());
    Model m = loadGltf(e.path().string());
    ++models;
    EXPECT_FALSE(m.meshes.empty());
    const std::string name = e.path().stem().string();
    if (name.rfind("soldier", 0) == 0) {
      ++characters;
      ASSERT_EQ(m.skins.size(), 1u);
      // A skin chosen for the object paints the first material: it must be the uniform.
      EXPECT_EQ(m.materials.at(0).name, "Uniform");
      for (auto bone : humanoid::kBones) EXPECT_GE(m.findNode(std::string(bone)), 0) << bone;
      for (auto clip : humanoid::kClips) {
        const ModelClip* c = m.findClip(std::string(clip));
        EXPECT_TRUE(c && c->duration > 0) << clip;
      }
    }
    if (name == "pistol" || name == "rifle") {
      EXPECT_GE(m.findNode("Muzzle"), 0);
    }
  }
  EXPECT_GE(models, 10);
  EXPECT_EQ(characters, 5) << "player, enemy and the three enemy kinds";
}

// Characters bend smoothly: at the elbows, knees, shoulders and hips the skin and cloth
// carry two joints (weights summing to one), while the head is rigid; and they have faces.
TEST(GameModels, CharactersBendSmoothlyAtTheJointsAndHaveFaces) {
  const fs::path dir = fs::path(TZ_BUILD_ASSETS) / "models";
  for (const char* file :
       {"soldier_player.glb", "soldier_rifleman.glb", "soldier_rusher.glb", "soldier_marksman.glb"}) {
    SCOPED_TRACE(file);
    Model m = loadGltf((dir / file).string());
    std::set<std::string> materials;
    for (const ModelMaterial& mat : m.materials) materials.insert(mat.name);
    EXPECT_TRUE(materials.count("EyeWhite") && materials.count("Features"));
    const ModelSkin& skin = m.skins.at(0);
    auto jointNamed = [&](const char* bone) {
      for (size_t k = 0; k < skin.joints.size(); ++k)
        if (m.nodes.at(skin.joints[k]).name == bone) return int(k);
      return -1;
    };
    std::set<std::pair<int, int>> blended;  // joint pairs some vertex is shared between
    int headShared = 0;
    const int head = jointNamed("Head");
    for (const ModelMesh& mesh : m.meshes)
      for (const ModelPrimitive& p : mesh.primitives)
        for (size_t i = 0; i < p.weights.size(); ++i) {
          const glm::vec4 w = p.weights[i];
          ASSERT_NEAR(w.x + w.y + w.z + w.w, 1, 1e-4f);
          if (w.y > 0.05f) {
            const int a = p.joints[i][0], b = p.joints[i][1];
            blended.insert({std::min(a, b), std::max(a, b)});
            if (a == head || b == head) ++headShared;
          }
        }
    const std::pair<const char*, const char*> joints[] = {
        {"LeftUpperArm", "LeftLowerArm"}, {"RightUpperArm", "RightLowerArm"},
        {"LeftUpperLeg", "LeftLowerLeg"}, {"RightUpperLeg", "RightLowerLeg"},
        {"Chest", "LeftUpperArm"},        {"Hips", "RightUpperLeg"}};
    for (const auto& [a, b] : joints) {
      const int ja = jointNamed(a), jb = jointNamed(b);
      EXPECT_TRUE(blended.count({std::min(ja, jb), std::max(ja, jb)})) << a << " - " << b;
    }
    EXPECT_EQ(headShared, 0) << "the face stays on the head";
  }
}

// A normal map's texels must decode to unit normals leaning out of the surface, or the
// shading turns inside out.
void expectNormalMap(const unsigned char* px, size_t texels) {
  size_t bad = 0;
  for (size_t i = 0; i < texels; ++i) {
    const glm::vec3 n = glm::vec3(px[i * 4], px[i * 4 + 1], px[i * 4 + 2]) / 127.5f - 1.0f;
    if (std::fabs(glm::length(n) - 1) > 0.02f || n.z < 0.3f) ++bad;
  }
  EXPECT_EQ(bad, 0u);
}

TEST(GameModels, ReliefMaterialsCarryNormalMapsAndTangents) {
  const fs::path dir = fs::path(TZ_BUILD_ASSETS) / "models";
  // Model and the materials whose relief is part of the look.
  const std::pair<const char*, std::set<std::string>> relief[] = {
      {"crate.glb", {"CrateWood", "CrateFrame"}},
      {"wall.glb", {"Blockwork"}},
      {"wall_run.glb", {"Brick"}},
      {"tower.glb", {"Blockwork", "RoofRed"}},
      {"cover_low.glb", {"Sandbag"}},
      {"container.glb", {"ContainerSteel"}},
      {"soldier_player.glb", {"Uniform", "Vest", "Gear", "Boots"}},
      {"soldier_enemy.glb", {"Uniform", "Vest", "Gear", "Boots"}},
      {"pistol.glb", {"Polymer"}},
      {"rifle.glb", {"Polymer", "Wood"}},
  };
  for (const auto& [file, materials] : relief) {
    SCOPED_TRACE(file);
    Model m = loadGltf((dir / file).string());
    std::set<std::string> mapped;
    for (const ModelMaterial& mat : m.materials)
      if (mat.normalImage >= 0) {
        mapped.insert(mat.name);
        const ModelImage& img = m.images.at(mat.normalImage);
        expectNormalMap(img.rgba.data(), size_t(img.width) * img.height);
      }
    for (const std::string& want : materials) EXPECT_TRUE(mapped.count(want)) << want;
    for (const ModelMesh& mesh : m.meshes)
      for (const ModelPrimitive& p : mesh.primitives)
        if (p.material >= 0 && m.materials[p.material].normalImage >= 0) {
          EXPECT_EQ(p.tangents.size(), p.positions.size());
        }
  }
}

// A PNG decoded to RGBA by the model library's own image reader.
bool readPng(const fs::path& file, tinygltf::Image& img);

// The ground materials an arena picks by name: a print and its relief beside it.
TEST(GameModels, GroundMaterialsAreTextureSets) {
  const fs::path dir = fs::path(TZ_BUILD_ASSETS) / "textures";
  for (const char* name : {"ground", "ground_asphalt", "ground_sand", "ground_snow", "ground_concrete"}) {
    SCOPED_TRACE(name);
    tinygltf::Image print, normal;
    ASSERT_TRUE(readPng(dir / (std::string(name) + ".png"), print));
    ASSERT_TRUE(readPng(dir / (std::string(name) + "_normal.png"), normal));
    EXPECT_EQ(print.width, normal.width);
    expectNormalMap(normal.image.data(), size_t(normal.width) * normal.height);
  }
}

bool readPng(const fs::path& file, tinygltf::Image& img) {
  std::ifstream in(file, std::ios::binary);
  const std::vector<unsigned char> bytes{std::istreambuf_iterator<char>(in), {}};
  std::string err, warn;
  return !bytes.empty() &&
         tinygltf::LoadImageData(&img, 0, &err, &warn, 0, 0, bytes.data(), int(bytes.size()), nullptr) &&
         img.component == 4;
}

// The skins: a colour print and its cloth's normal map for each of the twenty, named so
// that the renderer pairs them.
TEST(GameModels, TwentyUniformTextureSets) {
  const fs::path dir = fs::path(TZ_BUILD_ASSETS) / "models" / "skins";
  for (int i = 0; i < 20; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "soldier_%02d", i);
    SCOPED_TRACE(name);
    tinygltf::Image print, normal;
    ASSERT_TRUE(readPng(dir / (std::string(name) + ".png"), print));
    EXPECT_EQ(print.width, print.height);
    ASSERT_TRUE(readPng(dir / (std::string(name) + "_normal.png"), normal));
    expectNormalMap(normal.image.data(), size_t(normal.width) * normal.height);
  }
}

}  // namespace
}  // namespace tz
