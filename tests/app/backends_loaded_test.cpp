// The game binary's backends come from modules beside it: a headless start maps none of
// their libraries, and a missing module is reported by name.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "support/run_binary.h"

namespace {

namespace fs = std::filesystem;

TEST(BackendModules, HeadlessBinaryLinksNoWindowOrHttpLibrary) {
  // The loader lists what it maps for the binary itself, then stops.
  auto r = tz::test::sh("LD_TRACE_LOADED_OBJECTS=1 " + std::string(TZ_BINARY));
  ASSERT_EQ(r.code, 0) << r.out;
  ASSERT_NE(r.out.find("libc.so"), std::string::npos) << r.out;
  for (const char* lib : {"libSDL2", "libGL", "libepoxy", "libfreetype", "libcurl", "libssl"})
    EXPECT_EQ(r.out.find(lib), std::string::npos) << lib << " is linked:\n" << r.out;
}

// A copy of the binary in a folder without the modules.
class WithoutModules : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("tz-modules-test-" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "data");
    fs::copy_file(TZ_BINARY, bin());
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::string bin() const { return (dir_ / "target-zero").string(); }
  std::string data() const { return (dir_ / "data").string(); }
  fs::path dir_;
};

#ifdef TZ_HAVE_DESKTOP
TEST_F(WithoutModules, AWindowFailsAtStartNamingTheModule) {
  auto r = tz::test::sh(bin() + " --frames 1 --data-dir " + data());
  EXPECT_EQ(r.code, 2) << r.out;
  EXPECT_NE(r.out.find("cannot load " + (dir_ / "target-zero-desktop.so").string()), std::string::npos)
      << r.out;
}
#endif

TEST_F(WithoutModules, HeadlessPlaysAndRequestsFailWithTheReason) {
  // The leaderboard's first request is the first use of the HTTP client.
  auto script = dir_ / "s.tz";
  std::ofstream(script) << "frames 250\n"
                           "press GuiManagers.Guipanels[0]/8/2\n"
                           "frames 2\n"
                           "expect request \"http://127.0.0.1:9/lb/test-code-down/add-pipe/Rookie/0\"\n"
                           "waitfor 10 gui \"(board not reachable: try SAVE again)\"\n";
  auto r = tz::test::sh(bin() + " --headless --data-dir " + data() + " --settings " + TZ_TEST_DATA +
                        "/frontend_lb_down.json --script " + script.string());
  EXPECT_EQ(r.code, 0) << r.out;
  EXPECT_NE(r.out.find("cannot load " + (dir_ / "target-zero-http.so").string()), std::string::npos) << r.out;
}

}  // namespace
