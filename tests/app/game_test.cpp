// The game loop in a window: away in the background, nothing of the level moves.
#include "app/game.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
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

namespace {

namespace fs = std::filesystem;

void windowEvent(Uint8 what) {
  SDL_Event e{};
  e.type = SDL_WINDOWEVENT;
  e.window.event = what;
  e.window.windowID = 1;
  SDL_PushEvent(&e);
}

// The window needs a display: the test runs itself again on a private X server and
// does the work there.
TEST(GameInWindow, BackgroundStopsTheLevelAndSavesTheStoreWithoutTouchingTheTimeScale) {
  if (!std::getenv("TZ_GAME_TEST_IN_XVFB")) {
    if (std::system("command -v xvfb-run >/dev/null 2>&1") != 0) GTEST_SKIP() << "xvfb-run not installed";
    const std::string self = fs::read_symlink("/proc/self/exe").string();
    const std::string cmd = "TZ_GAME_TEST_IN_XVFB=1 SDL_AUDIODRIVER=dummy xvfb-run -a " + self +
                            " --gtest_filter=GameInWindow.* >/dev/null 2>&1";
    EXPECT_EQ(std::system(cmd.c_str()), 0) << "run again: " << cmd;
    return;
  }
  const fs::path dir = fs::temp_directory_path() / ("tz-game-bg-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  tz::RunStatics::resetAll();
  tz::Options o;
  o.dataDir = dir.string();
  o.assets = TZ_BUILD_ASSETS;
  o.width = 640;
  o.height = 360;
  {
    tz::Game game(o);
    tz::World& w = game.world();
    ASSERT_NE(game.platform(), nullptr);
    // Straight into a level of four enemies, which close in and shoot.
    w.prefs().set(tz::keys::kEnemyCounterZs, 3);
    w.prefs().set(tz::keys::kEnemyCounterZ, 4);
    w.scenes().load("GamePlay");
    for (int i = 0; i < 150; ++i) game.step();
    ASSERT_EQ(w.scenes().currentName(), "GamePlay");

    const auto frame = w.frameNumber();
    const double time = w.clock().gameTime();
    const float health = w.prefs().get(tz::keys::kCurHealth);
    const int enemies = w.prefs().get(tz::keys::kEnemyCounterZ);
    fs::remove(dir / "prefs.json");
    windowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
    for (int i = 0; i < 60; ++i) game.step();  // about 2 s away
    EXPECT_TRUE(game.platform()->inBackground());
    EXPECT_EQ(w.frameNumber(), frame);
    EXPECT_DOUBLE_EQ(w.clock().gameTime(), time);
    EXPECT_EQ(w.prefs().get(tz::keys::kCurHealth), health);
    EXPECT_EQ(w.prefs().get(tz::keys::kEnemyCounterZ), enemies);
    EXPECT_DOUBLE_EQ(w.clock().timeScale(), 1);
    EXPECT_TRUE(fs::exists(dir / "prefs.json")) << "the store was saved on the way out";

    windowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);
    game.step();
    EXPECT_FALSE(game.platform()->inBackground());
    EXPECT_EQ(w.frameNumber(), frame + 1);
    // One frame's time, not the time away.
    EXPECT_LT(w.clock().gameTime() - time, 0.05);
    EXPECT_DOUBLE_EQ(w.clock().timeScale(), 1);
  }
  tz::RunStatics::resetAll();
  fs::remove_all(dir);
}

}  // namespace
#endif
