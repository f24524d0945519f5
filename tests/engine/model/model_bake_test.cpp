// The baked form of a model: the same model as the glTF read, used only for the bytes it was
// made from, and never trusted when it is not whole.
#include "engine/model/model_bake.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "engine/bounded_file.h"
#include "engine/model/gltf_loader.h"

namespace tz {
namespace {

namespace fs = std::filesystem;

std::string readAll(const fs::path& p) {
  std::string bytes, error;
  EXPECT_TRUE(readBoundedFile(p.string(), kMaxModelBytes, bytes, error, "model")) << error;
  return bytes;
}

void writeAll(const fs::path& p, const std::string& bytes) {
  std::ofstream(p, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
}

// A skinned, animated, textured model: every part of the format is used.
const fs::path kSoldier = fs::path(TZ_BUILD_ASSETS) / "models/soldier_enemy.glb";

Model fromGlb(const std::string& bytes) {
  return loadGltfBytes(bytes, true, kSoldier.string(), kSoldier.parent_path().string());
}

TEST(ModelBake, ReadsBackTheModelTheGlbGives) {
  const std::string src = readAll(kSoldier);
  const Model a = fromGlb(src);
  Model b;
  ASSERT_TRUE(readBakedModel(bakeModel(a, src), src, b));
  ASSERT_EQ(a.nodes.size(), b.nodes.size());
  for (size_t i = 0; i < a.nodes.size(); ++i) {
    EXPECT_EQ(a.nodes[i].name, b.nodes[i].name);
    EXPECT_EQ(a.nodes[i].parent, b.nodes[i].parent);
    EXPECT_EQ(a.nodes[i].children, b.nodes[i].children);
    EXPECT_EQ(a.nodes[i].rotation, b.nodes[i].rotation);
    EXPECT_EQ(a.nodes[i].mesh, b.nodes[i].mesh);
    EXPECT_EQ(a.nodes[i].skin, b.nodes[i].skin);
  }
  EXPECT_EQ(a.roots, b.roots);
  ASSERT_EQ(a.meshes.size(), b.meshes.size());
  for (size_t i = 0; i < a.meshes.size(); ++i) {
    ASSERT_EQ(a.meshes[i].primitives.size(), b.meshes[i].primitives.size());
    for (size_t k = 0; k < a.meshes[i].primitives.size(); ++k) {
      const auto &p = a.meshes[i].primitives[k], &q = b.meshes[i].primitives[k];
      EXPECT_EQ(p.positions, q.positions);
      EXPECT_EQ(p.normals, q.normals);
      EXPECT_EQ(p.uvs, q.uvs);
      EXPECT_EQ(p.tangents, q.tangents);
      EXPECT_EQ(p.joints, q.joints);
      EXPECT_EQ(p.weights, q.weights);
      EXPECT_EQ(p.indices, q.indices);
      EXPECT_EQ(p.material, q.material);
    }
  }
  ASSERT_EQ(a.materials.size(), b.materials.size());
  for (size_t i = 0; i < a.materials.size(); ++i) {
    EXPECT_EQ(a.materials[i].name, b.materials[i].name);
    EXPECT_EQ(a.materials[i].baseColor, b.materials[i].baseColor);
    EXPECT_EQ(a.materials[i].baseColorImage, b.materials[i].baseColorImage);
    EXPECT_EQ(a.materials[i].normalImage, b.materials[i].normalImage);
  }
  ASSERT_EQ(a.images.size(), b.images.size());
  ASSERT_FALSE(a.images.empty());
  for (size_t i = 0; i < a.images.size(); ++i) EXPECT_EQ(a.images[i].rgba, b.images[i].rgba);
  ASSERT_EQ(a.skins.size(), b.skins.size());
  EXPECT_EQ(a.skins[0].joints, b.skins[0].joints);
  EXPECT_EQ(a.skins[0].inverseBind, b.skins[0].inverseBind);
  ASSERT_EQ(a.clips.size(), b.clips.size());
  ASSERT_FALSE(a.clips.empty());
  for (size_t i = 0; i < a.clips.size(); ++i) {
    EXPECT_EQ(a.clips[i].name, b.clips[i].name);
    EXPECT_EQ(a.clips[i].duration, b.clips[i].duration);
    ASSERT_EQ(a.clips[i].channels.size(), b.clips[i].channels.size());
    for (size_t k = 0; k < a.clips[i].channels.size(); ++k) {
      EXPECT_EQ(a.clips[i].channels[k].path, b.clips[i].channels[k].path);
      EXPECT_EQ(a.clips[i].channels[k].times, b.clips[i].channels[k].times);
      EXPECT_EQ(a.clips[i].channels[k].values, b.clips[i].channels[k].values);
    }
  }
}

TEST(ModelBake, RefusesAFormNotMadeFromTheseBytesOrNotWhole) {
  const std::string src = readAll(kSoldier);
  const std::string baked = bakeModel(fromGlb(src), src);
  std::string otherSource = src;
  otherSource[otherSource.size() / 2] ^= 1;
  std::string flipped = baked;
  flipped[baked.size() / 2] ^= 1;
  const struct {
    const char* what;
    std::string baked, source;
  } cases[] = {
      {"another source", baked, otherSource},
      {"a longer source", baked, src + "x"},
      {"a payload byte changed", flipped, src},
      {"cut short", baked.substr(0, baked.size() - 1), src},
      {"bytes after the end", baked + "x", src},
      {"only a header", baked.substr(0, 24), src},
      {"empty", "", src},
  };
  for (const auto& c : cases) {
    Model m;
    EXPECT_FALSE(readBakedModel(c.baked, c.source, m)) << c.what;
  }
}

// loadGltf takes the baked form beside the file only while it matches the file's bytes.
TEST(ModelBake, LoadTakesTheBakedFormOnlyForItsOwnFile) {
  const fs::path dir = fs::temp_directory_path() / ("tz-bake-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const fs::path glb = dir / "soldier.glb";
  fs::copy_file(kSoldier, glb, fs::copy_options::overwrite_existing);
  const std::string src = readAll(glb);
  // A baked form that differs from the file's model, so that the test sees which was read.
  Model marked = fromGlb(src);
  marked.nodes[0].name = "from the baked form";
  writeAll(bakedModelPath(glb.string()), bakeModel(marked, src));

  Model m = loadGltf(glb.string());
  EXPECT_EQ(m.nodes[0].name, "from the baked form");
  EXPECT_EQ(m.file, glb.string());

  // The file is replaced by another model: its own contents win over the stale baked form.
  fs::copy_file(kSoldier.parent_path() / "soldier_player.glb", glb, fs::copy_options::overwrite_existing);
  EXPECT_NE(loadGltf(glb.string()).nodes[0].name, "from the baked form");
  fs::remove_all(dir);
}

}  // namespace
}  // namespace tz
