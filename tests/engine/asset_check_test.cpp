// Broken textures and sounds are refused by the start-up check, naming the file and the
// reason, while the game's own generated assets pass.
#include "engine/asset_check.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "engine/data_file.h"
#include "engine/scene_loader.h"
#include "support/temp_assets.h"
#include "support/test_world.h"

namespace tz {
namespace {

namespace fs = std::filesystem;

std::string bytesOf(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), {});
}

void putLe(std::string& s, size_t at, uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) s[at + i] = char(v >> (8 * i));
}
void putBe(std::string& s, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) s[at + i] = char(v >> (8 * (3 - i)));
}

TEST(AssetCheck, BrokenPngWavAndOggAreRefusedWithTheReason) {
  test::TempAssets dir({{"keep", ""}});
  const fs::path built = TZ_BUILD_ASSETS;
  const std::string png = bytesOf(built / "textures/skin_00.png"), wav = bytesOf(built / "sounds/reload.wav");
  ASSERT_GT(png.size(), 64u);
  ASSERT_GT(wav.size(), 64u);
  auto put = [&](const std::string& name, const std::string& bytes) {
    std::ofstream(dir.root / name, std::ios::binary) << bytes;
    return (dir.root / name).string();
  };
  auto changed = [](std::string s, auto&& f) {
    f(s);
    return s;
  };
  std::string ogg = "OggS";
  ogg += std::string(22, '\0') + char(1) + char(30) + std::string(30, 'v');
  ASSERT_EQ(mkfifo((dir.root / "pipe.png").c_str(), 0600), 0);
  struct Case {
    std::string file;
    const char* reason;  // null: accepted
  } cases[] = {
      {(built / "textures/skin_00.png").string(), nullptr},
      {(built / "sounds/reload.wav").string(), nullptr},
      {put("ok.ogg", ogg), nullptr},
      {put("cut.png", png.substr(0, png.size() / 2)), "cut short"},
      {put("garbage.png", std::string(200, 'x')), "not a PNG"},
      {put("huge.png", changed(png, [](std::string& s) { putBe(s, 16, 100000), putBe(s, 20, 100000); })),
       "100000x100000 pixels"},
      {put("zero.png", changed(png, [](std::string& s) { putBe(s, 16, 0); })), "0x"},
      {(dir.root / "pipe.png").string(), "not a regular file"},
      {put("cut.wav", wav.substr(0, wav.size() / 2)), "cut short"},
      {put("garbage.wav", std::string(200, 'x')), "not a WAV"},
      {put("mute.wav", changed(wav, [](std::string& s) { putLe(s, 22, 0, 2); })), "0 channels"},
      {put("rate0.wav", changed(wav, [](std::string& s) { putLe(s, 24, 0, 4); })), "at 0 samples"},
      {put("nodata.wav", wav.substr(0, 36)), "without samples"},
      {put("garbage.ogg", std::string(200, 'x')), "not an Ogg"},
      {put("cut.ogg", ogg.substr(0, 40)), "cut short"},
  };
  for (const auto& c : cases) {
    const std::string why = checkAssetFile(c.file);
    if (!c.reason)
      EXPECT_EQ(why, "") << c.file;
    else
      EXPECT_NE(why.find(c.reason), std::string::npos) << c.file << ": " << why;
  }
}

// In a scene, a broken texture stops the load (exit 2 at start-up) with its file named.
TEST(AssetCheck, ASceneNamingABrokenTextureFailsNamingIt) {
  test::TempAssets assets({{"textures/bad.png", "not a png at all"}});
  test::TestWorld tw;
  World w(Services{&tw.audio, &tw.input, &tw.app, &tw.http, &tw.gui, &tw.prefs}, assets.root);
  const auto scene = nlohmann::json::parse(
      R"({"objects": [{"name": "A", "components": [{"class": "Image", "texture": "textures/bad.png"}]}]})");
  try {
    loadSceneJson(w, scene, "s.json", 0);
    ADD_FAILURE() << "loaded";
  } catch (const SceneError& e) {
    const std::string msg = e.what();
    EXPECT_NE(msg.find("s.json"), std::string::npos) << msg;
    EXPECT_NE(msg.find((assets.root / "textures/bad.png").string() + ": not a PNG"), std::string::npos)
        << msg;
  }
}

}  // namespace
}  // namespace tz
