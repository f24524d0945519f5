// Replays through the real binary: a recorded run plays back with equal state hashes,
// headless and in a window, and a changed rule shows the first frame that differs.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "support/run_binary.h"
namespace {

namespace fs = std::filesystem;
namespace test = tz::test;

// Runs the binary under a two-minute limit, so that a hang becomes a failing exit code. The launch
// text goes directly in front of the binary's path and must therefore end with a space.
test::ProcResult run(const std::string& args, const std::string& launch = "") {
  return test::sh("timeout 120 " + launch + std::string(TZ_BINARY) + " " + args);
}

bool haveXvfb() { return std::system("command -v xvfb-run >/dev/null && command -v Xvfb >/dev/null") == 0; }

// Gives each test its own folder, named after the process and the test, so tests running in
// parallel don't share recordings or stored progress.
class Replay : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() / ("tz-replay-" + std::to_string(::getpid()) + "-" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }
  std::string path(const std::string& name) { return (dir / name).string(); }
  std::string data() { return "--data-dir " + path("data"); }
  fs::path dir;
};

TEST_F(Replay, BotWinReplaysAndAChangedRuleShowsTheFirstDifferingFrame) {
  auto rec = run("--headless " + data() + " --autoplay 16 --record " + path("bot.tzr"));
  ASSERT_EQ(rec.code, 0) << rec.out;
  ASSERT_NE(rec.out.find("level 16: won"), std::string::npos) << rec.out;

  auto same = run("--headless --replay " + path("bot.tzr"));
  EXPECT_EQ(same.code, 0) << same.out;
  EXPECT_NE(same.out.find("every state hash equal"), std::string::npos) << same.out;

  auto partsAt = [](const test::ProcResult& r) {
    auto at = r.out.find(": frame ");
    EXPECT_NE(at, std::string::npos) << r.out;
    EXPECT_NE(r.out.find("differs from the recording"), std::string::npos) << r.out;
    return at == std::string::npos ? -1L : std::stol(r.out.substr(at + 8));
  };
  // The player runs slower: the run parts from the recording.
  std::ofstream(path("slow.json")) << R"({"PlayerMotor": {"runSpeed": 2}})";
  auto changed = run("--headless --replay " + path("bot.tzr") + " --settings " + path("slow.json"));
  EXPECT_EQ(changed.code, 1) << changed.out;
  EXPECT_GT(partsAt(changed), 0);

  // A state that parts at one frame is named at that very frame, not at a later check.
  std::ifstream in(path("bot.tzr"));
  std::string all((std::istreambuf_iterator<char>(in)), {});
  const auto line = all.find("\nh 1234 ");
  ASSERT_NE(line, std::string::npos) << "a hash after every frame";
  all[line + 8] = all[line + 8] == '0' ? '1' : '0';
  std::ofstream(path("parted.tzr"), std::ios::binary) << all;
  auto parted = run("--headless --replay " + path("parted.tzr"));
  EXPECT_EQ(parted.code, 1) << parted.out;
  EXPECT_EQ(partsAt(parted), 1234) << parted.out;
}

// A menu session: button presses, the back key and a stored progress from an earlier run.
TEST_F(Replay, MenuSessionReplaysHeadlessAndInAWindow) {
  std::ofstream(path("menu.tz"))
      << "set int levels0 3\nframes 250\npress GuiManagers.Guipanels[0]/3\nframes 20\n"
         "key back\nframes 20\npress GuiManagers.Guipanels[0]/7\nframes 30\n";
  // This run only fills the data folder. The recorded run below uses the same folder and so starts
  // from a store that already holds progress 3.
  ASSERT_EQ(run("--headless " + data() + " --script " + path("menu.tz")).code, 0);
  auto rec = run("--headless " + data() + " --script " + path("menu.tz") + " --record " + path("menu.tzr"));
  ASSERT_EQ(rec.code, 0) << rec.out;
  {
    // The block closes the recording before the replays open it.
    std::ifstream in(path("menu.tzr"));
    std::string all((std::istreambuf_iterator<char>(in)), {});
    EXPECT_NE(all.find("pref int levels0 3"), std::string::npos) << "the store the run found is recorded";
  }

  auto headless = run("--headless --replay " + path("menu.tzr"));
  EXPECT_EQ(headless.code, 0) << headless.out;
  // The skip comes after the headless checks, so those still count on a machine without a virtual
  // display.
  if (!haveXvfb()) GTEST_SKIP() << "xvfb-run/Xvfb not installed";
  // The same recording now plays with a window on a virtual screen and a dummy sound driver. Equal
  // hashes show that drawing and sound don't change the game's state.
  auto window = run("--replay " + path("menu.tzr"),
                    "env SDL_AUDIODRIVER=dummy xvfb-run -a -s '-screen 0 1280x720x24' ");
  EXPECT_EQ(window.code, 0) << window.out;
  EXPECT_NE(window.out.find("every state hash equal"), std::string::npos) << window.out;
}

std::string readAll(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), {});
}

// Recordings go with bug reports: the leaderboard's address and private code stay out
// of them, and the run plays back without them.
TEST_F(Replay, RecordingsLeaveTheLeaderboardAddressAndCodeOut) {
  const std::string code = "Zq7PlantedCode0000000000-00000000000000000000";
  std::ofstream(path("lb.json"))
      << R"({"LeaderBoardSample": {"PRIVATEURL": "http://lb.planted.example:9/lb/)" << code
      << R"(", "PUBLICURL": "http://lb.planted.example:9/lb/public", "defaultName": "Ada"},)"
      << R"( "PlayerMotor": {"runSpeed": 5}})";
  std::ofstream(path("s.tz")) << "frames 70\n";
  auto rec = run("--headless " + data() + " --settings " + path("lb.json") + " --script " + path("s.tz") +
                 " --record " + path("s.tzr"));
  ASSERT_EQ(rec.code, 0) << rec.out;
  const std::string tape = readAll(path("s.tzr"));
  EXPECT_EQ(tape.find(code), std::string::npos) << tape;
  EXPECT_EQ(tape.find("lb.planted.example"), std::string::npos) << tape;
  // The rest of the file's settings is kept.
  EXPECT_NE(tape.find("defaultName"), std::string::npos) << tape;
  EXPECT_NE(tape.find("runSpeed"), std::string::npos) << tape;
  auto back = run("--headless --replay " + path("s.tzr"));
  EXPECT_EQ(back.code, 0) << back.out;
}

// A run that parts from the recording after its last 60-frame hash is caught by the end
// line: a command slipped in before the last frame changes the store, and so the state.
TEST_F(Replay, ARunPartingAfterTheLastCheckedFrameIsNotEqual) {
  std::ofstream(path("s.tz")) << "frames 100\n";
  ASSERT_EQ(run("--headless " + data() + " --script " + path("s.tz") + " --record " + path("s.tzr")).code, 0);
  std::string tape = readAll(path("s.tzr"));
  const auto lastFrame = tape.rfind("\nf"), lastHash = tape.rfind("\nh ");
  ASSERT_NE(lastHash, std::string::npos);
  // Recordings hash every frame: take the last frame's hash away, so that frame is checked
  // by the end line alone.
  if (lastHash > lastFrame) tape.erase(lastHash + 1, tape.find('\n', lastHash + 1) - lastHash);
  ASSERT_EQ(tape.find("\nh ", lastFrame), std::string::npos);
  tape.insert(lastFrame + 1, "c set int parted 1\n");
  std::ofstream(path("parted.tzr"), std::ios::binary) << tape;
  auto r = run("--headless --replay " + path("parted.tzr"));
  EXPECT_EQ(r.code, 1) << r.out;
  EXPECT_NE(r.out.find("with another state"), std::string::npos) << r.out;
}

// Recordings are input like scripts: bounded, checked before anything runs, and refused
// with exit 2 and a line naming the file when damaged.
TEST_F(Replay, DamagedRecordingsAreRefusedBeforePlay) {
  std::ofstream(path("s.tz")) << "frames 3\n";
  ASSERT_EQ(run("--headless " + data() + " --script " + path("s.tz") + " --record " + path("good.tzr")).code,
            0);
  const std::string good = readAll(path("good.tzr"));
  const auto endAt = good.rfind("end ");
  ASSERT_NE(endAt, std::string::npos);
  auto put = [&](const std::string& name, const std::string& text) {
    std::ofstream(path(name), std::ios::binary) << text;
    return path(name);
  };
  auto withLine = [&](const std::string& line) {
    return good.substr(0, endAt) + line + "\n" + good.substr(endAt);
  };
  ASSERT_EQ(mkfifo(path("pipe.tzr").c_str(), 0600), 0);
  struct Case {
    std::string file;
    const char* mention;
  } cases[] = {
      {put("empty.tzr", ""), "empty"},
      {path("pipe.tzr"), "not a regular file"},
      {"/dev/zero", "not a regular file"},
      {put("cut.tzr", good.substr(0, endAt)), "no end line"},
      // A recording's commands are those it writes itself: frames come as frame lines.
      {put("frames.tzr", withLine("c frames 100000000")), "not a command of a recording"},
      {put("expect.tzr", withLine("c expect scene Splash")), "not a command of a recording"},
      {put("args.tzr", withLine("c set int k abc")), ":"},
      {put("pref.tzr", "target-zero replay 1\npref int k abc\nend 0 0000000000000000\n"), "bad whole number"},
      {put("hash.tzr", withLine("h 1 zz")), "bad hash"},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.file);
    auto r = run("--headless --replay " + c.file);
    EXPECT_EQ(r.code, 2) << r.out;
    EXPECT_NE(r.out.find(c.file), std::string::npos) << r.out;
    EXPECT_NE(r.out.find(c.mention), std::string::npos) << r.out;
  }
}

}  // namespace
