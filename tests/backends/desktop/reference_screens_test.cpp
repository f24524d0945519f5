// The look of the game: screens rendered in a window under Xvfb are compared with stored
// references, within a tolerance, so a change that breaks the look shows here.
// After a change meant to alter the look, write new references with
//   TZ_UPDATE_REFERENCES=1 build/tz_tests --gtest_filter='*ReferenceScreens*'
// and look at them (tests/data/screens/) before committing.
// Window builds only: the screens need the desktop backend.
#ifdef TZ_TEST_WINDOW
#include <gtest/gtest.h>
#include <stb_image.h>
#include <stb_image_write.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/run_binary.h"

namespace tz {
namespace {

namespace fs = std::filesystem;

// References are a quarter of the window in each direction: enough to see layout,
// colour and the shapes of things, small in the repository.
constexpr int kScale = 4;

std::vector<unsigned char> shrink(const unsigned char* px, int w, int h) {
  std::vector<unsigned char> out(size_t(w / kScale) * (h / kScale) * 3);
  for (int y = 0; y < h / kScale; ++y)
    for (int x = 0; x < w / kScale; ++x)
      for (int c = 0; c < 3; ++c) {
        int sum = 0;
        for (int dy = 0; dy < kScale; ++dy)
          for (int dx = 0; dx < kScale; ++dx)
            sum += px[((size_t(y) * kScale + dy) * w + x * kScale + dx) * 3 + c];
        out[(size_t(y) * (w / kScale) + x) * 3 + c] = (unsigned char)(sum / (kScale * kScale));
      }
  return out;
}

struct Screen {
  const char* name;
  std::string script;
  int w = 1280, h = 720;
};

// A level reached as a player reaches it, by its button in the menu: the level number
// picks the arena and its light.
std::string level(int n) {
  return "waitfor 60 scene MainMenuFinal\nframes 20\ncall GuiManagers lvlSelection " + std::to_string(n) +
         "\nwaitfor 60 scene GamePlay\nframes 120\n";
}

// Every screen starts from the same fresh store and a fixed seed, in a window paced at
// 1/60 s a frame by the script.
const Screen kScreens[] = {
    {"menu", "frames 300\nexpect scene MainMenuFinal\n"},
    {"level", "set int enemycounterzs 3\nset int enemycounterz 4\nload GamePlay\nframes 90\n"},
    {"vehicles", "load CarSelection\nframes 60\n"},
    {"skins", "load Levels\nframes 60\n"},
    // One for each arena, under its first light, and a level on a portrait phone.
    {"arena_yard", level(1)},
    {"arena_docks", level(2)},
    {"arena_desert", level(3)},
    {"arena_snow", level(4)},
    {"arena_city", level(5)},
    {"arena_factory", level(6)},
    {"level_portrait", level(2), 540, 960},
    // The city at night on the frame of the player's first shot: the flash lights him and
    // the ground round him.
    {"night_flash", level(5) + "autoplay on\nseconds 1.5\nautoplay off\nframes 30\naim-at AI-ShooterRebel0\n"
                               "axis Aim 1\nwaitfor 5 playedmin InteractiveWeapon.shotSound 1\n"},
};

// One test a screen: each takes a window, a level load and software drawing, so on a small
// machine they run side by side and none waits behind all the others.
class ReferenceScreens : public ::testing::TestWithParam<size_t> {};

TEST_P(ReferenceScreens, LooksLikeItsReference) {
  if (!test::haveXvfb()) GTEST_SKIP() << "xvfb-run/Xvfb not installed";
  const bool update = std::getenv("TZ_UPDATE_REFERENCES") != nullptr;
  const fs::path dir = fs::temp_directory_path() / ("tz-screens-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const Screen& s = kScreens[GetParam()];
  fs::remove_all(dir / "data");
  std::ofstream(dir / "run.tz") << s.script;
  const fs::path shot = dir / (std::string(s.name) + ".png");
  auto r = test::sh("SDL_AUDIODRIVER=dummy xvfb-run -a -s '-screen 0 1920x1080x24' " +
                    std::string(TZ_BINARY) + " --seed 7 --size " + std::to_string(s.w) + "x" +
                    std::to_string(s.h) + " --data-dir " + (dir / "data").string() + " --script " +
                    (dir / "run.tz").string() + " --screenshot " + shot.string());
  ASSERT_EQ(r.code, 0) << r.out;
  int w = 0, h = 0, n = 0;
  unsigned char* px = stbi_load(shot.string().c_str(), &w, &h, &n, 3);
  ASSERT_TRUE(px && w == s.w && h == s.h) << r.out;
  const std::vector<unsigned char> got = shrink(px, w, h);
  stbi_image_free(px);
  const fs::path ref = fs::path(TZ_TEST_DATA) / "screens" / (std::string(s.name) + ".png");
  if (update) {
    stbi_write_png(ref.string().c_str(), s.w / kScale, s.h / kScale, 3, got.data(), s.w / kScale * 3);
    fs::remove_all(dir);
    return;
  }
  int rw = 0, rh = 0, rn = 0;
  unsigned char* want = stbi_load(ref.string().c_str(), &rw, &rh, &rn, 3);
  ASSERT_TRUE(want && rw == s.w / kScale && rh == s.h / kScale) << "no reference " << ref;
  // Small shifts of shading, fog and blended edges pass; a moved panel, a missing model
  // or a wrong colour does not.
  double sum = 0;
  int far = 0;
  for (size_t i = 0; i < got.size(); ++i) {
    const int d = std::abs(int(got[i]) - int(want[i]));
    sum += d;
    far += d > 48;
  }
  stbi_image_free(want);
  const double mean = sum / got.size(), farShare = double(far) / got.size();
  EXPECT_LT(mean, 6.0) << "mean difference per channel";
  EXPECT_LT(farShare, 0.03) << "share of samples far from the reference";
  fs::remove_all(dir);
}

INSTANTIATE_TEST_SUITE_P(Each, ReferenceScreens, ::testing::Range(size_t(0), std::size(kScreens)),
                         [](const auto& info) { return std::string(kScreens[info.param].name); });

}  // namespace
}  // namespace tz

#endif  // TZ_TEST_WINDOW
