// The README's play command, twice: a score saved in one session is on the board in the next.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "support/run_binary.h"

namespace {

TEST(PlayScript, ScoresSavedInOneSessionShowInTheNext) {
  namespace fs = std::filesystem;
  fs::path root = fs::path(TZ_TEST_DATA).parent_path().parent_path();
  fs::path build = fs::path(TZ_BINARY).parent_path();
  fs::path dir = fs::temp_directory_path() / ("tz-play-test-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  auto play = [&](const std::string& script) {
    auto file = dir / "s.tz";
    std::ofstream(file) << script;
    auto r = tz::test::sh("XDG_DATA_HOME=" + (dir / "xdg").string() + " BUILD=" + build.string() + " " +
                          (root / "tools/play.sh").string() + " --headless --script " + file.string());
    EXPECT_EQ(r.code, 0) << r.out;
  };
  const std::string save =
      "frames 250\n"
      "set int Completedscore SCORE\n"
      "type LeaderBoardSample.maininput \"NAME\"\n"
      "frames 1\n"
      "press GuiManagers.Guipanels[0]/8/2\n"
      "waitfor 10 gui \"NAME\"\n";
  auto with = [&](std::string s, const std::string& name, const std::string& score) {
    s.replace(s.find("SCORE"), 5, score);
    for (size_t at; (at = s.find("NAME")) != s.npos;) s.replace(at, 4, name);
    return s;
  };
  play(with(save, "red fox", "35"));
  // The field starts with the name sent last; the second player sends a name of their own.
  play(
      "frames 250\nexpect text LeaderBoardSample.maininput \"red fox\"\nset text leaderboardName \"\"\n"
      "load MainMenuFinal\n" +
      with(save, "bee", "5") + "expect gui \"red fox\"\nexpect gui \"35\"\n");
  EXPECT_TRUE(fs::exists(dir / "xdg/target-zero/leaderboard/leaderboard.db"));
  fs::remove_all(dir);
}

}  // namespace
