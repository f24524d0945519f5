// The game loop in a window: away in the background, nothing of the level moves.
#include "app/game.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "engine/prefs.h"
#include "engine/run_static.h"
#include "engine/scene_service.h"
#include "engine/world.h"
#include "platform/audio.h"
#include "state/keys.h"

#if defined(TZ_TEST_WINDOW) && defined(TZ_HAVE_DESKTOP)
#include <SDL.h>

#include "backends/desktop/desktop.h"
#include "frameworks/shooter/interactive_weapon.h"
#include "frameworks/shooter/orbit_camera.h"

namespace {

namespace fs = std::filesystem;

void windowEvent(Uint8 what) {
  SDL_Event e{};
  e.type = SDL_WINDOWEVENT;
  e.window.event = what;
  e.window.windowID = 1;
  SDL_PushEvent(&e);
}

bool inXvfb() { return std::getenv("TZ_GAME_TEST_IN_XVFB") != nullptr; }

// A window needs a display: this runs the test binary again on a private X server, where
// the GameInWindowInside tests do the work.
TEST(GameInWindow, RunsItsChecksOnAPrivateDisplay) {
  if (inXvfb()) GTEST_SKIP() << "already inside";
  if (std::system("command -v xvfb-run >/dev/null 2>&1") != 0) GTEST_SKIP() << "xvfb-run not installed";
  const std::string self = fs::read_symlink("/proc/self/exe").string();
  const std::string cmd = "TZ_GAME_TEST_IN_XVFB=1 SDL_AUDIODRIVER=dummy xvfb-run -a " + self +
                          " --gtest_filter=GameInWindowInside.* 2>&1";
  FILE* p = popen(cmd.c_str(), "r");
  std::string out;
  char buf[4096];
  for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
  EXPECT_EQ(pclose(p), 0) << out;
  EXPECT_EQ(out.find("[  SKIPPED ]"), std::string::npos) << out;
}

// A fresh data folder and a game in a small window, straight into a level of four enemies.
struct Windowed {
  fs::path dir = fs::temp_directory_path() / ("tz-game-window-" + std::to_string(::getpid()));
  std::unique_ptr<tz::Game> game;
  Windowed() {
    fs::remove_all(dir);
    tz::RunStatics::resetAll();
    tz::Options o;
    o.dataDir = dir.string();
    o.assets = TZ_BUILD_ASSETS;
    o.width = 640;
    o.height = 360;
    game = std::make_unique<tz::Game>(o);
    tz::World& w = game->world();
    w.prefs().set(tz::keys::kEnemyCounterZs, 3);
    w.prefs().set(tz::keys::kEnemyCounterZ, 4);
    w.scenes().load("GamePlay");
  }
  ~Windowed() {
    game.reset();
    tz::RunStatics::resetAll();
    fs::remove_all(dir);
  }
  void steps(int n) {
    for (int i = 0; i < n; ++i) game->step();
  }
};

void push(SDL_Event e) { SDL_PushEvent(&e); }

SDL_Event keyEvent(SDL_Scancode sc, bool down) {
  SDL_Event e{};
  e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  e.key.keysym.scancode = sc;
  e.key.windowID = 1;
  return e;
}

SDL_Event buttonEvent(bool down) {
  SDL_Event e{};
  e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
  e.button.button = SDL_BUTTON_LEFT;
  e.button.x = 320;
  e.button.y = 180;
  e.button.windowID = 1;
  return e;
}

// As a desktop player plays: the mouse turns the view with no button held, a tap of E
// shorter than a frame picks the rifle up, and the left button shoots.
TEST(GameInWindowInside, MouseLooksWithoutAButtonTapPicksUpAndLeftButtonShoots) {
  if (!inXvfb()) GTEST_SKIP() << "needs the private display";
  Windowed win;
  tz::World& w = win.game->world();
  win.steps(30);
  ASSERT_EQ(w.scenes().currentName(), "GamePlay");
  EXPECT_TRUE(SDL_GetRelativeMouseMode()) << "in play the cursor is captured";
  auto* cam = w.findComponent<tz::shooter::OrbitCamera>();
  ASSERT_NE(cam, nullptr);
  const float before = cam->angleH();
  SDL_Event move{};
  move.type = SDL_MOUSEMOTION;
  move.motion.xrel = 40;
  move.motion.windowID = 1;
  push(move);
  win.steps(1);
  EXPECT_GT(std::abs(cam->angleH() - before), 4.0f) << "motion alone turned the view";

  // Beside a rifle; E goes down and up between two frames.
  tz::GameObject* player = w.findWithTag("Player");
  tz::GameObject* rifle = w.findAny("Rifle1");
  ASSERT_TRUE(player && rifle);
  player->setPosition({rifle->position().x, 0, rifle->position().z});
  win.steps(5);
  ASSERT_TRUE(rifle->getComponent<tz::shooter::InteractiveWeapon>()->pickable);
  auto* gun = rifle->getComponent<tz::shooter::InteractiveWeapon>();
  push(keyEvent(SDL_SCANCODE_E, true));
  push(keyEvent(SDL_SCANCODE_E, false));
  win.steps(3);
  ASSERT_TRUE(gun->held()) << "the tap picked the rifle up";
  const int mag = gun->mag;

  push(buttonEvent(true));
  win.steps(60);
  push(buttonEvent(false));
  win.steps(2);
  EXPECT_LT(gun->mag, mag - 3) << "the left button aims, and aiming fires";
}

// Away in the background nothing of the level moves, and it goes on where it stopped.
TEST(GameInWindowInside, BackgroundStopsTheLevelAndSavesTheStoreAndTheReturnShowsThePauseCard) {
  if (!inXvfb()) GTEST_SKIP() << "needs the private display";
  Windowed win;
  tz::Game& game = *win.game;
  tz::World& w = game.world();
  const fs::path dir = win.dir;
  {
    ASSERT_NE(game.platform(), nullptr);
    win.steps(150);
    ASSERT_EQ(w.scenes().currentName(), "GamePlay");
    const auto frame = w.frameNumber();
    const double time = w.clock().gameTime();
    const float health = w.prefs().get(tz::keys::kCurHealth);
    const int enemies = w.prefs().get(tz::keys::kEnemyCounterZ);
    // A change made just before going away must be on disk while away (removing the file
    // instead raced with saves already under way on the store's writer).
    w.prefs().setInt("awayProbe", 1);
    windowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
    for (int i = 0; i < 60; ++i) game.step();  // about 2 s away
    EXPECT_TRUE(game.platform()->inBackground());
    EXPECT_EQ(w.frameNumber(), frame);
    EXPECT_DOUBLE_EQ(w.clock().gameTime(), time);
    EXPECT_EQ(w.prefs().get(tz::keys::kCurHealth), health);
    EXPECT_EQ(w.prefs().get(tz::keys::kEnemyCounterZ), enemies);
    EXPECT_DOUBLE_EQ(w.clock().timeScale(), 1);
    std::ifstream saved(dir / "prefs.json");
    const std::string text((std::istreambuf_iterator<char>(saved)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("awayProbe"), std::string::npos) << "the store was saved on the way out";

    windowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);
    game.step();
    EXPECT_FALSE(game.platform()->inBackground());
    EXPECT_EQ(w.frameNumber(), frame + 1);
    // One frame's time, not the time away; the level comes back behind its pause card.
    EXPECT_LT(w.clock().gameTime() - time, 0.05);
    EXPECT_DOUBLE_EQ(w.clock().timeScale(), 0);
    const tz::GameObject* pause = w.findAny("PausePanel");
    ASSERT_NE(pause, nullptr);
    EXPECT_TRUE(pause->activeInHierarchy());
  }
}

}  // namespace
#endif
