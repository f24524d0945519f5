#include "app/autoplay.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <utility>

#include "app/game.h"
#include "engine/prefs.h"
#include "engine/run_static.h"
#include "engine/world.h"
#include "frameworks/enemy_ai/ai_shooter.h"
#include "frameworks/enemy_ai/engagement.h"
#include "frameworks/shooter/orbit_camera.h"
#include "state/keys.h"

namespace {

using tz::Autoplay;
using State = Autoplay::State;

// The common starting point of the decision cases: a bot with a weapon in a level that has cover.
// Each case changes only what matters to it.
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
      {"in cover, shot from a side it does not cover",
       with([](auto& s) { s.inCover = s.holdCover = s.coverBroken = true, s.sinceSeen = 10; }),
       State::TakeCover},
      {"in cover that covers nothing, refilling, enemy in sight",
       with([](auto& s) { s.inCover = s.reloading = s.needReload = s.coverBroken = s.enemyVisible = true; }),
       State::Fight},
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

// The whole bot in this process, through the menu, on a fresh data folder; `watch` sees
// the game before every frame.
Played play(int level, uint64_t seed = 1, Autoplay::Kind kind = Autoplay::Kind::Default,
            std::function<void(tz::Game&)> watch = nullptr) {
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
    game.bot().setKind(kind, 3);
    game.beforeFrame.push_back([&] {
      if (game.bot().enabled()) p.states.insert(game.bot().state());
      if (watch) watch(game);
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

// Enemies that aim well and fire all at once, whatever the level's tuning: the bot is
// hurt and must duck and reload behind cover.
void hardFight(tz::Game& g) {
  for (auto* e : g.world().findComponents<tz::ai::AIShooter>(true)) {
    e->spread = 2, e->spreadFar = e->spreadMoving = 0;
    e->aimTime = 0.4f, e->alertTime = 0;
  }
  tz::ai::Engagement::of(g.world()).setLimit(0);
}

// The first level from a spawn point (seed 10) that leaves the bot hunting, the eighth
// (seed 2, in the docks) with the bot reloading behind cover: together they pass through
// every state (a state that can no longer be reached shows here).
TEST(Autoplay, WinsThroughEveryState) {
  std::set<State> all;
  for (auto [level, seed] : {std::pair{1, uint64_t{10}}, std::pair{8, uint64_t{2}}}) {
    Played p = play(level, seed, Autoplay::Kind::Default, hardFight);
    EXPECT_EQ(p.rc, 0) << p.out;
    EXPECT_EQ(p.out.rfind("level " + std::to_string(level) + ": won in ", 0), 0u) << p.out;
    all.insert(p.states.begin(), p.states.end());
  }
  EXPECT_EQ(all,
            (std::set<State>{State::FindWeapon, State::TakeCover, State::Fight, State::Hunt, State::Reload}));
}

// The human bot within its limits, checked against what the game itself shows: the
// enemies' stored health (every hit), the camera's angles (every turn) and the bot's aim.
TEST(Autoplay, HumanBotKeepsItsLimits) {
  struct Seen {
    double firstHit = -1;
    int hits = 0;
  };
  std::map<int, Seen> slots;
  std::map<int, float> healthBefore;
  float fastest = 0;  // degrees a second
  float lastH = 0, lastV = 0;
  bool haveAngles = false;
  int aimedFrames = 0, aimedUnseen = 0, hitsTooSoon = 0, hitsUnseen = 0;
  const double dt = 1.0 / 60.0;
  auto watch = [&](tz::Game& g) {
    tz::World& w = g.world();
    auto& bot = g.bot();
    if (!bot.enabled()) return;
    const double now = w.clock().gameTime();
    if (auto* cam = w.findComponent<tz::shooter::OrbitCamera>()) {
      if (haveAngles && w.clock().deltaTime() > 0) {
        const float dh = std::remainder(cam->angleH() - lastH, 360.0f), dv = cam->angleV() - lastV;
        fastest = std::max(fastest, float(std::sqrt(dh * dh + dv * dv) / dt));
      }
      lastH = cam->angleH(), lastV = cam->angleV(), haveAngles = true;
    }
    if (const tz::GameObject* aimed = bot.aimedAt()) {
      ++aimedFrames;
      auto it = bot.sightings().find(aimed);
      if (it == bot.sightings().end() || now < it->second.readyAt) ++aimedUnseen;
    }
    for (int slot = 0; slot < 16; ++slot) {
      const float h = w.prefs().get(tz::keys::kCurHealthEnemy.at(slot));
      auto before = healthBefore.find(slot);
      if (before != healthBefore.end() && h < before->second - 1e-4f) {
        const tz::GameObject* e = w.findAny("AI-ShooterRebel" + std::to_string(slot));
        auto it = bot.sightings().find(e);
        if (it == bot.sightings().end())
          ++hitsUnseen;
        else if (now - it->second.first < 0.3 - 1e-6)
          ++hitsTooSoon;
        ++slots[slot].hits;
      }
      healthBefore[slot] = h;
    }
  };
  Played p = play(5, 1, Autoplay::Kind::Human, watch);
  int hits = 0;
  for (auto& [slot, s] : slots) hits += s.hits;
  ASSERT_GT(hits, 3) << p.out;  // it fought
  EXPECT_GT(aimedFrames, 0);
  EXPECT_EQ(hitsTooSoon, 0) << "a hit sooner than 0.3 s after the enemy came into view";
  EXPECT_EQ(hitsUnseen, 0) << "a hit on an enemy never on the screen";
  EXPECT_EQ(aimedUnseen, 0) << "aim up at an enemy not seen, or before its reaction time";
  EXPECT_GT(fastest, 90.0f);  // it did turn
  EXPECT_LE(fastest, 360.0f * 1.01f) << "the view turned faster than 360 degrees a second";
}

}  // namespace
