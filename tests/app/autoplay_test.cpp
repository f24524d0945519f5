#include "app/autoplay.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <string>
#include <utility>

#include "app/game.h"
#include "engine/run_static.h"

namespace {

using tz::Autoplay;
using State = Autoplay::State;

Autoplay::Senses armed() {
  Autoplay::Senses s;
  s.armed = true;
  s.hasCover = true;
  return s;
}

TEST(AutoplayDecide, OneStateForEachSituation) {
  struct Case {
    const char* what;
    Autoplay::Senses s;
    State want;
  };
  auto with = [](auto change) {
    Autoplay::Senses s = armed();
    change(s);
    return s;
  };
  const Case cases[] = {
      {"unarmed, even with an enemy in sight", with([](auto& s) { s.armed = false, s.enemyVisible = true; }),
       State::FindWeapon},
      {"a spot chosen, not there yet", with([](auto& s) { s.haveSpot = true, s.enemyVisible = true; }),
       State::TakeCover},
      {"on the way, someone close",
       with([](auto& s) { s.haveSpot = true, s.enemyVisible = s.enemyClose = true; }), State::Fight},
      {"at the spot and hurt", with([](auto& s) { s.haveSpot = s.atSpot = s.hurt = s.enemyVisible = true; }),
       State::TakeCover},
      {"at the spot, magazine empty", with([](auto& s) { s.haveSpot = s.atSpot = s.needReload = true; }),
       State::TakeCover},
      {"in cover, staying down", with([](auto& s) { s.inCover = s.holdCover = s.enemyVisible = true; }),
       State::Reload},
      {"in cover, refilling", with([](auto& s) { s.inCover = s.reloading = s.needReload = true; }),
       State::Reload},
      {"in cover, up again, enemy in sight", with([](auto& s) { s.inCover = s.enemyVisible = true; }),
       State::Fight},
      {"in cover, nobody in sight", with([](auto& s) { s.inCover = true, s.sinceSeen = 10; }),
       State::TakeCover},
      {"at the spot, someone seen just now",
       with([](auto& s) { s.haveSpot = s.atSpot = true, s.sinceSeen = 1; }), State::TakeCover},
      {"at the spot, nobody for a while",
       with([](auto& s) { s.haveSpot = s.atSpot = true, s.sinceSeen = 5; }), State::Hunt},
      {"no cover in the level, enemy in sight",
       with([](auto& s) { s.hasCover = false, s.enemyVisible = true; }), State::Fight},
      {"no cover in the level, nobody in sight",
       with([](auto& s) { s.hasCover = false, s.needReload = true; }), State::Hunt},
  };
  for (const auto& c : cases) EXPECT_EQ(Autoplay::decide(c.s), c.want) << c.what;
}

struct Played {
  int rc = -1;
  std::string out;
  std::set<State> states;  // every state the bot was in while it played
};

// The whole bot in this process, through the menu, on a fresh data folder.
Played play(int level, uint64_t seed = 1) {
  auto dir = std::filesystem::temp_directory_path() / ("tz-autoplay-" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  tz::RunStatics::resetAll();
  tz::Options o;
  o.headless = true;
  o.seed = seed;
  o.dataDir = dir.string();
  o.assets = TZ_BUILD_ASSETS;
  Played p;
  {
    tz::Game game(o);
    game.beforeFrame.push_back([&] {
      if (game.bot().enabled()) p.states.insert(game.bot().state());
    });
    testing::internal::CaptureStdout();
    p.rc = tz::runAutoplay(game, level);
    p.out = testing::internal::GetCapturedStdout();
    EXPECT_FALSE(game.bot().enabled());
  }
  tz::RunStatics::resetAll();
  std::filesystem::remove_all(dir);
  return p;
}

// The first level from a spawn point (seed 10) that leaves the bot hunting, the last one
// reloading behind cover: together they pass through every state (a state that can no
// longer be reached shows here).
TEST(Autoplay, WinsThroughEveryState) {
  std::set<State> all;
  for (auto [level, seed] : {std::pair{1, uint64_t{10}}, std::pair{16, uint64_t{1}}}) {
    Played p = play(level, seed);
    EXPECT_EQ(p.rc, 0) << p.out;
    EXPECT_EQ(p.out.rfind("level " + std::to_string(level) + ": won in ", 0), 0u) << p.out;
    all.insert(p.states.begin(), p.states.end());
  }
  EXPECT_EQ(all,
            (std::set<State>{State::FindWeapon, State::TakeCover, State::Fight, State::Hunt, State::Reload}));
}

}  // namespace
