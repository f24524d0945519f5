// The runner and the command line, through the real binary: exit codes, messages,
// persistence across runs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

#include "support/run_binary.h"
namespace {

namespace fs = std::filesystem;
namespace test = tz::test;

// The arguments are joined into one command string without quoting, so callers must pass paths
// free of spaces. Since 124 is none of the exit codes the tests expect (0, 1 or 2), a hang fails
// the code check.
test::ProcResult run(const std::string& args) {
  // A hang shows as exit 124.
  return test::sh("timeout 60 " + std::string(TZ_BINARY) + " --headless " + args);
}

// Gives each test a private folder. Runs within one test that pass data() share a store, which is
// how persistence from one process to the next is tested.
class EngineRunner : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes running at the same time apart, and the test name keeps
    // tests within one process apart.
    dir = fs::temp_directory_path() / ("tz-runner-" + std::to_string(::getpid()) + "-" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // A folder left by a killed run whose process id came round again would otherwise supply old
    // stored values.
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }
  // The temporary stream closes at the end of its statement, so the text is on disk before the
  // binary opens the path returned here. A second call with the same name overwrites the first
  // file.
  std::string script(const std::string& name, const std::string& text) {
    auto f = dir / name;
    std::ofstream(f) << text;
    return f.string();
  }
  std::string data() { return "--data-dir " + (dir / "data").string(); }
  fs::path dir;
};

// Empty lines count towards the reported number: with two of them in front, the press command is
// reported as ":3:".
TEST_F(EngineRunner, BadScriptsExitTwoNamingTheLine) {
  struct Case {
    const char* text;
    const char* mention;
  } cases[] = {
      {"frames 1\njump 3\n", ":2: unknown command \"jump\""},
      {"expect pref int levels0\n", ":1: missing argument"},
      {"frames\n", ":1: missing argument for frames"},
      {"expect active GuiManagers\n", ":1: a REF is CLASS.FIELD"},
      {"expect active NoClass.field\n", ":1: unknown class \"NoClass\""},
      {"\n\npress Bgsoundscript.impact\n", ":3: Bgsoundscript.impact is not a reference"},
      {"call Bgsoundscript clicksoundplay 3\n", ":1: Bgsoundscript.clicksoundplay takes no argument"},
      {"expect text Bgsoundscript.audioSource hi\n", ":1:"},
      {"set int levels0 x\n", ":1: \"x\" is not a whole number"},
      {"expect log \"unterminated\n", ":1: unterminated text"},
      {"set bogus levels0 1\n", ":1: set takes float|int|text, got \"bogus\""},
      {"expect ad tarvo loads 1\n", ":1: ad tarvo takes initialized|shows, got \"loads\""},
      {"ad complete banner\n", ":1: ad complete takes interstitial|rewarded, got \"banner\""},
      {"waitfor 5 scene\n", ":1: waitfor: missing argument for expect scene"},
      {"key \"back\"\n", ":1: key takes a word without quotes"},
  };
  // Each case overwrites bad.tz, which works because its run ends before the next script is
  // written.
  for (auto& c : cases) {
    auto r = run(data() + " --script " + script("bad.tz", c.text));
    EXPECT_EQ(r.code, 2) << c.text << r.out;
    EXPECT_NE(r.out.find(c.mention), std::string::npos) << r.out;
  }
}

// A store that cannot be saved (its temporary file's name taken by a folder) says so on
// stderr during play and at quit, each time with the file and the reason.
TEST_F(EngineRunner, SaveFailuresReachStderrWithTheFileAndTheReason) {
  fs::create_directories(dir / "data" / "prefs.json.tmp");
  auto r = run(data() + " --script " + script("save.tz", "set int a 1\nframes 120\n"));
  EXPECT_EQ(r.code, 2) << r.out;
  const std::string file = (dir / "data" / "prefs.json").string();
  EXPECT_NE(r.out.find("preference store could not be saved to " + file + ": cannot create"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("the store could not be saved at quit: " + file + ": cannot create"),
            std::string::npos)
      << r.out;
}

// Inputs that cannot be used: each ends the run with exit 2 and one line, before play.
TEST_F(EngineRunner, BadInputsExitTwoWithOneLine) {
  fs::create_directories(dir / "folder");
  const std::string d = dir.string();
  struct Case {
    std::string args;
    const char* mention;
  } cases[] = {
      {"--frames 1 --dump " + d + "/missing/dump.json", "no folder"},
      {"--frames 1 --dump " + d + "/folder", "is a folder"},
      {"--script " + d + "/folder", "is a folder"},
      {"--script " + d + "/missing.tz", "cannot read the script"},
      {"--script /dev/zero", "/dev/zero: not a regular file"},
      {"--script " + script("long.tz", std::string((1 << 20) + 1, '\n')), "larger than 1 MiB"},
      {"--frames 1 --record " + d + "/missing/run.tzr", "no folder"},
      {"--replay " + d + "/folder", "is a folder"},
      {"--replay " + script("notreplay.tz", "frames 1\n"), "not a recording"},
      {"--script " + script("neg.tz", "frames -5\n"), ":1: frames takes N from 0 to 100000000"},
      {"--script " + script("big.tz", "frames 99999999999\n"), ":1: frames takes N from 0 to 100000000"},
      {"--script " + script("negs.tz", "seconds -1\n"), ":1: seconds takes SECONDS from 0"},
      {"--script " + script("huge.tz", "seconds 1e300\n"), ":1: seconds takes SECONDS from 0"},
      {"--script " + script("inf.tz", "seconds inf\n"), ":1: seconds takes SECONDS from 0"},
      {"--script " + script("wrap.tz", "set int levels0 2147483648\n"), ":1: \"2147483648\" is out of range"},
      {"--script " + script("wrapcall.tz", "call GuiManagers lvlSelection -2147483649\n"), ":1:"},
  };
  for (auto& c : cases) {
    auto r = run(data() + " " + c.args);
    EXPECT_EQ(r.code, 2) << c.args << "\n" << r.out;
    EXPECT_NE(r.out.find(c.mention), std::string::npos) << c.args << "\n" << r.out;
    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 1) << c.args << "\n" << r.out;
  }
}

TEST_F(EngineRunner, FailedExpectationsExitOneWithFileAndLine) {
  auto f = script("fail.tz", "frames 2\nexpect scene MainMenuFinal\nexpect pref int levels0 4\n");
  auto r = run(data() + " --script " + f);
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.out.find(f + ":2: expected scene MainMenuFinal, got scene Splash"), std::string::npos) << r.out;
  // The store is new, so a key that was never set reads as 0.
  EXPECT_NE(r.out.find(f + ":3: expected pref int levels0 4, got 0"), std::string::npos) << r.out;
}

TEST_F(EngineRunner, StoredValuesReachTheNextRunAndTheDump) {
  // The name has a non-ASCII letter to check that text survives storage, and 12.25 has an exact
  // binary form, so rounding cannot blur the comparison.
  auto w = script("w.tz", "set int levels0 7\nset text savename \"Zoë\"\nset float curHealth 12.25\n");
  // This script asks for no frames, so the values must be saved even by a run that only sets them.
  ASSERT_EQ(run(data() + " --script " + w).code, 0);
  auto dump = (dir / "dump.json").string();
  auto r = script(
      "r.tz",
      "expect pref int levels0 7\nexpect pref text savename \"Zoë\"\nexpect pref float curHealth 12.25\n");
  auto res = run(data() + " --script " + r + " --frames 3 --dump " + dump);
  ASSERT_EQ(res.code, 0) << res.out;
  nlohmann::json j = nlohmann::json::parse(std::ifstream(dump));
  EXPECT_EQ(j["scene"], "Splash");
  // The count is just the 3 from --frames, so the script's expectations used up none.
  EXPECT_EQ(j["frame"], 3);
  EXPECT_EQ(j["timeScale"], 1.0);
  EXPECT_EQ(j["prefs"]["levels0"]["type"], "int");
  EXPECT_EQ(j["prefs"]["levels0"]["value"], 7);
  EXPECT_EQ(j["prefs"]["curHealth"]["type"], "float");
  EXPECT_TRUE(j["log"].is_array());
}

TEST_F(EngineRunner, BadSceneOrSettingsFilesExitTwoAndLoseNothing) {
  // A copy of the assets with one broken scene.
  auto assets = dir / "assets";
  fs::copy(TZ_BUILD_ASSETS, assets, fs::copy_options::recursive);
  auto keep = script("keep.tz", "set int levels0 5\n");
  // Stores a value before the failing runs, so that the last check can show that neither of them
  // overwrote it.
  ASSERT_EQ(run(data() + " --script " + keep).code, 0);
  // Opening the stream truncates the copied scene, leaving valid JSON whose only fault is a field
  // the component lacks.
  std::ofstream(assets / "scenes" / "MainMenu.json")
      << R"({"objects": [{"name": "Loader", "components": [{"class": "loading", "speed": 2}]}]})";
  auto r = run(data() + " --assets " + assets.string() + " --frames 10");
  EXPECT_EQ(r.code, 2);
  EXPECT_NE(r.out.find("MainMenu.json: object \"Loader\": component \"loading\" has no field \"speed\""),
            std::string::npos)
      << r.out;

  std::ofstream(dir / "s.json") << R"({"NoSuchClass": {"x": 1}})";
  r = run(data() + " --settings " + (dir / "s.json").string() + " --frames 1");
  EXPECT_EQ(r.code, 2);
  EXPECT_NE(r.out.find("unknown class \"NoSuchClass\""), std::string::npos) << r.out;

  // Reads the store back in a fresh process with the default assets and settings.
  auto check = script("check.tz", "expect pref int levels0 5\n");
  EXPECT_EQ(run(data() + " --script " + check).code, 0);
}

TEST_F(EngineRunner, UsageErrorsExitTwo) {
  // The last case names two files that were never created, yet it must be answered with the usage
  // text: the clash between the options counts, not the absent files.
  for (const char* args :
       {"--frames -3", "--seed x", "--bogus", "--size 10", "--replay a.tzr --script b.tz"}) {
    auto r = run(data() + " " + args);
    EXPECT_EQ(r.code, 2) << args;
    EXPECT_NE(r.out.find("usage"), std::string::npos) << r.out;
  }
}

// Headless, warnings reach stderr and information stays in the log; a store that cannot
// be saved makes the run fail.
TEST_F(EngineRunner, HeadlessShowsWarningsAndFailsOnALostSave) {
  auto info = script("info.tz",
                     "frames 2\ncall AdsManager ShowRewardBasedVideo\nframes 1\n"
                     "expect log \"Reward based video ad is not ready yet.\"\n");
  auto r = run(data() + " --script " + info);
  EXPECT_EQ(r.code, 0) << r.out;
  // The ad message was found in the log by the script, so empty output here proves that
  // information is not printed.
  EXPECT_EQ(r.out, "");

  // A path below a regular file can never become a folder, whatever rights the user has, so this
  // fails even for root, where a read-only folder might not.
  std::ofstream(dir / "file") << "not a folder";
  r = run("--data-dir " + (dir / "file" / "data").string() + " --frames 2");
  EXPECT_EQ(r.code, 2) << r.out;
  EXPECT_NE(r.out.find("folder could not be created"), std::string::npos) << r.out;
  // Both messages come from one run: it goes on after the folder fails and reports the loss again
  // at quit.
  EXPECT_NE(r.out.find("could not be saved at quit"), std::string::npos) << r.out;
}

TEST_F(EngineRunner, DamagedStoreIsKeptAsideAndReported) {
  // No run has happened yet in this test, so the data folder has to be made by hand.
  fs::create_directories(dir / "data");
  std::ofstream(dir / "data" / "prefs.json") << "{ this is not json";
  auto dump = (dir / "dump.json").string();
  auto r = run(data() + " --frames 1 --dump " + dump);
  ASSERT_EQ(r.code, 0) << r.out;
  EXPECT_NE(r.out.find("damaged"), std::string::npos) << r.out;
  nlohmann::json j = nlohmann::json::parse(std::ifstream(dump));
  // Stops the test unless there is exactly one entry, which also makes the index below valid.
  ASSERT_EQ(j["log"].size(), 1u);
  EXPECT_NE(j["log"][0].get<std::string>().find("damaged"), std::string::npos);
  // Counts files by name, so the test does not depend on the exact name given to the kept copy.
  int aside = 0;
  for (auto& e : fs::directory_iterator(dir / "data"))
    if (e.path().filename().string().find("damaged") != std::string::npos) ++aside;
  EXPECT_EQ(aside, 1);
}

}  // namespace
