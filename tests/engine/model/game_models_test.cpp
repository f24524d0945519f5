// The build's own models: each loads, each character has the bones and clips the game
// reads, each weapon has its muzzle.
#include <gtest/gtest.h>

#include <filesystem>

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
  EXPECT_EQ(characters, 2);
}

}  // namespace
}  // namespace tz
