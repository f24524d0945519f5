// The desktop runtime: pure pieces (axis smoothing, UI hit testing) and the
// real binary in a window under Xvfb (screenshot pixels, no display).
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "backends/desktop/input_logic.h"
#include "backends/desktop/ui_hit_test.h"
#include "engine/scene_service.h"
#include "engine/ui_list_builder.h"
#include "support/test_world.h"
#ifdef TZ_TEST_WINDOW
#include <stb_image.h>
#endif

namespace {

namespace fs = std::filesystem;
using namespace tz;
using namespace tz::desktop;

TEST(DesktopInputLogic, SmoothingMovesAtRateAndSnapsOnReversal) {
  float v = 0;
  for (int i = 0; i < 10; ++i) v = smoothAxis(v, 1, 1.0f / 60);
  EXPECT_NEAR(v, 0.5f, 1e-4f);  // 3 units a second
  for (int i = 0; i < 30; ++i) v = smoothAxis(v, 1, 1.0f / 60);
  EXPECT_FLOAT_EQ(v, 1);  // never overshoots
  // Reversal: from +1 to the other side starts at 0, not by crossing the range.
  v = smoothAxis(v, -1, 1.0f / 60);
  EXPECT_NEAR(v, -0.05f, 1e-4f);
  // Release: back to 0 at the same rate.
  v = smoothAxis(0.5f, 0, 0.1f);
  EXPECT_NEAR(v, 0.2f, 1e-4f);
}

TEST(DesktopInputLogic, TouchStickIsClampedToUnitCircleWithYUp) {
  auto l = TouchLayout::forScreen(1280, 720);
  float x, y;
  l.stickValue(l.stick.x + l.stick.r * 3, l.stick.y, x, y);
  EXPECT_FLOAT_EQ(x, 1);
  EXPECT_FLOAT_EQ(y, 0);
  l.stickValue(l.stick.x, l.stick.y - l.stick.r * 0.5f, x, y);
  EXPECT_FLOAT_EQ(y, 0.5f);  // up on screen is forward
  // The controls stay on screen and apart at phone-like and tiny sizes.
  for (auto [w, h] : {std::pair{1280.f, 720.f}, {160.f, 90.f}, {2400.f, 1080.f}}) {
    auto t = TouchLayout::forScreen(w, h);
    for (const Circle* c : {&t.stick, &t.fire, &t.aim}) {
      EXPECT_GE(c->x - c->r, 0);
      EXPECT_LE(c->x + c->r, w);
      EXPECT_LE(c->y + c->r, h);
    }
    EXPECT_FALSE(t.fire.contains(t.aim.x, t.aim.y));
  }
}

// The scene clears touchControls under a panel (pause, end of level): no window setting
// and no touch used brings the stick back over it.
TEST(DesktopInputLogic, TouchControlsFollowTheSceneThenTheWindowSettingThenUse) {
  using Touch = tz::WindowRequest::Touch;
  struct Case {
    bool sceneWants, hasRequest;
    Touch touch;
    bool used, always, shown;
  } cases[] = {
      {false, true, Touch::On, true, true, false},  // over a panel
      {false, false, Touch::Auto, true, false, false},
      {true, true, Touch::On, false, false, true},
      {true, true, Touch::Off, true, true, false},
      {true, true, Touch::Auto, false, false, false},
      {true, true, Touch::Auto, true, false, true},
      {true, false, Touch::Off, false, true, true},  // no request: its touch is not read
  };
  for (const auto& c : cases) {
    tz::UiList ui;
    ui.touchControls = c.sceneWants;
    ui.hasWindowRequest = c.hasRequest;
    ui.window.touch = c.touch;
    EXPECT_EQ(tz::desktop::touchControlsShown(ui, c.used, c.always), c.shown)
        << c.sceneWants << c.hasRequest << int(c.touch) << c.used << c.always;
  }
}

TEST(DesktopUiHitTest, TopmostTakerOfPressesWins) {
  auto item = [](uint32_t id, UiItem::Kind kind, Rect r, float alpha = 1) {
    UiItem i;
    i.id = id;
    i.kind = kind;
    i.rect = r;
    i.color.a = alpha;
    return i;
  };
  UiList ui;
  ui.items = {item(1, UiItem::Kind::Panel, {0, 0, 1280, 720}, 0),  // a clear full-screen canvas
              item(2, UiItem::Kind::Panel, {300, 100, 600, 400}),
              item(3, UiItem::Kind::Button, {320, 120, 200, 80}),
              item(4, UiItem::Kind::Button, {320, 300, 200, 80}),
              item(5, UiItem::Kind::Panel, {320, 300, 200, 80}, 0.6f),  // a lock overlay
              item(6, UiItem::Kind::Label, {320, 120, 200, 80}),
              item(7, UiItem::Kind::Slider, {600, 120, 200, 20})};
  auto at = [&](float x, float y) -> uint32_t {
    const UiItem* hit = hitTest(ui, x, y);
    return hit ? hit->id : 0;
  };
  EXPECT_EQ(at(330, 130), 3u) << "a label over a button does not take the press";
  EXPECT_EQ(at(330, 310), 5u) << "the overlay covers the button";
  EXPECT_EQ(at(610, 125), 2u) << "a slider shows, the panel under it takes the press";
  EXPECT_EQ(at(2, 2), 0u) << "a clear canvas takes no presses";
  EXPECT_EQ(at(520, 130), 2u) << "right and bottom edges are outside";
}

#ifdef TZ_TEST_WINDOW

struct ProcResult {
  int code;
  std::string out;
};

ProcResult sh(const std::string& cmd) {
  FILE* p = popen((cmd + " 2>&1").c_str(), "r");
  std::string out;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  int status = pclose(p);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out};
}

bool haveXvfb() { return sh("command -v xvfb-run && command -v Xvfb").code == 0; }

struct Image8 {
  int w = 0, h = 0;
  std::vector<unsigned char> px;  // RGB
  const unsigned char* at(int x, int y) const { return &px[(size_t(y) * w + x) * 3]; }
};

Image8 readPng(const fs::path& f) {
  Image8 img;
  int n = 0;
  unsigned char* d = stbi_load(f.string().c_str(), &img.w, &img.h, &n, 3);
  if (d) {
    img.px.assign(d, d + size_t(img.w) * img.h * 3);
    stbi_image_free(d);
  }
  return img;
}

class DesktopWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!haveXvfb()) GTEST_SKIP() << "xvfb-run/Xvfb not installed";
    dir = fs::temp_directory_path() / ("tz-window-" + std::to_string(::getpid()) + "-" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override {
    if (!dir.empty()) fs::remove_all(dir);
  }
  // Runs the binary in a window on a private X server with a script.
  ProcResult window(const std::string& script, const std::string& args) {
    std::ofstream(dir / "run.tz") << script;
    return sh("SDL_AUDIODRIVER=dummy xvfb-run -a -s '-screen 0 1920x1080x24' " + std::string(TZ_BINARY) +
              " --data-dir " + (dir / "data").string() + " --script " + (dir / "run.tz").string() + " " +
              args);
  }
  fs::path dir;
};

// Where the main menu's buttons are and their colours, from the scene itself.
std::vector<std::pair<Rect, Color>> menuButtons(float w, float h) {
  test::TestWorld tw;
  EXPECT_EQ(tw.w().scenes().readBuildList(), "");
  tw.w().scenes().load("MainMenuFinal");
  tw.frames(3);
  UiListBuilder builder;
  UiList ui;
  builder.build(tw.w(), int(w), int(h), ui);
  std::vector<std::pair<Rect, Color>> out;
  for (auto& n : ui.items)
    if (n.kind == UiItem::Kind::Button && n.interactable && !n.texture && n.color.a > 0.9f)
      out.push_back({n.rect, n.color});
  return out;
}

TEST_F(DesktopWindow, MainMenuScreenshotShowsSceneAndButtonsWhereLaidOut) {
  auto buttons = menuButtons(1280, 720);
  ASSERT_GE(buttons.size(), 2u) << "the main menu has buttons";
  // The splash lasts 4 game seconds; 300 frames are at least 5 s in a window.
  // The first-run card would dim the buttons: this is a later run.
  auto r = window("set int firstRunSeen 1\nframes 300\nexpect scene MainMenuFinal\n",
                  "--size 1280x720 --screenshot " + (dir / "menu.png").string());
  ASSERT_EQ(r.code, 0) << r.out;
  Image8 img = readPng(dir / "menu.png");
  ASSERT_EQ(img.w, 1280) << r.out;
  ASSERT_EQ(img.h, 720);
  std::set<unsigned> colours;
  int skyish = 0;
  for (int y = 0; y < img.h; y += 7)
    for (int x = 0; x < img.w; x += 7) {
      auto* p = img.at(x, y);
      colours.insert(p[0] << 16 | p[1] << 8 | p[2]);
      if (y < img.h / 2 && p[2] > p[0] + 40 && p[2] > p[1] + 10) ++skyish;
    }
  EXPECT_GT(colours.size(), 50u) << "a drawn frame is not uniform";
  EXPECT_GT(skyish, 20) << "some sky shows above the horizon";
  // Each button's colour at its left inner edge (clear of its centred text); ad
  // banners may cover some of them.
  int matched = 0;
  for (auto& [rect, c] : buttons) {
    int x = int(rect.x + std::max(8.0f, rect.w * 0.06f)), y = int(rect.y + rect.h * 0.5f);
    if (x < 0 || y < 0 || x >= img.w || y >= img.h) continue;
    auto* p = img.at(x, y);
    auto near = [](unsigned char v, float want) { return std::abs(int(v) - int(want * 255)) <= 45; };
    if (near(p[0], c.r) && near(p[1], c.g) && near(p[2], c.b)) ++matched;
  }
  EXPECT_GE(matched * 2, int(buttons.size()))
      << matched << " of " << buttons.size() << " buttons show their colour";
}

TEST_F(DesktopWindow, TinyWindowStillRendersAndExitsCleanly) {
  auto r = window("frames 20\n", "--size 160x90 --screenshot " + (dir / "tiny.png").string());
  ASSERT_EQ(r.code, 0) << r.out;
  Image8 img = readPng(dir / "tiny.png");
  EXPECT_EQ(img.w, 160);
  EXPECT_EQ(img.h, 90);
}

TEST(DesktopNoDisplay, SaysToUseHeadlessAndExits2) {
  auto r =
      sh("env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER " + std::string(TZ_BINARY) + " --frames 1");
  EXPECT_EQ(r.code, 2) << r.out;
  EXPECT_NE(r.out.find("--headless"), std::string::npos) << r.out;
}

#endif

}  // namespace
