// A running game's contract breaks land in its warning log, and only while it lives.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "app/game.h"
#include "engine/check.h"
#include "engine/run_static.h"

namespace {

TEST(GameContractLog, BreaksGoToTheWarningLogWhileTheGameLives) {
  auto dir = std::filesystem::temp_directory_path() / ("tz-contract-" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  std::vector<std::string> outside;
  tz::ScopedContractLog outer([&](const std::string& l) { outside.push_back(l); });
  tz::RunStatics::resetAll();
  tz::Options o;
  o.headless = true;
  o.dataDir = dir.string();
  o.assets = TZ_BUILD_ASSETS;
  {
    tz::Game game(o);
    tz::World& w = game.world();
    tz::GameObject* a = w.createObject("contract-a");
    a->setParent(a, true);
    const auto& log = w.app().logLines();
    EXPECT_TRUE(std::any_of(log.begin(), log.end(), [](const std::string& l) {
      return l.find("setParent: \"contract-a\" is \"contract-a\" or below it") != std::string::npos;
    }));
    EXPECT_TRUE(outside.empty());
  }
  tz::RunStatics::resetAll();
  std::filesystem::remove_all(dir);
  // The game is gone: the sink from before it is back.
  tz::detail::contractBroken("false", "after the game", __FILE__, __LINE__);
  ASSERT_EQ(outside.size(), 1u);
  EXPECT_NE(outside[0].find("after the game"), std::string::npos);
}

}  // namespace
