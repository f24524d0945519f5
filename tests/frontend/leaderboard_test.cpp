// The leaderboard: sent addresses, reply states, bounded drawing, and a run of the real
// game against the local service.
#include "frontend/leaderboard.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/prefs.h"
#include "engine/ui.h"
#include "support/run_binary.h"
#include "support/test_world.h"
#include "tools/leaderboard_service.h"

namespace tz {
namespace {

// Requests that the test answers by hand.
class ManualHttp : public Http {
 public:
  // The caller and pending share the same request object, so answer() changes what the caller
  // already holds. Nothing completes until the test says so.
  std::shared_ptr<HttpRequest> get(const std::string& url) override {
    urls_.push_back(url);
    auto r = std::make_shared<HttpRequest>();
    r->url = url;
    pending.push_back(r);
    return r;
  }
  const std::vector<std::string>& requested() const override { return urls_; }
  // Requests are numbered from 0 in the order they were made and stay in pending once answered, so
  // i must belong to a request already sent. done is set last, after the status and body it
  // announces.
  void answer(size_t i, long status, std::string body) {
    pending[i]->status = status;
    pending[i]->body = std::move(body);
    pending[i]->done = true;
  }
  std::vector<std::shared_ptr<HttpRequest>> pending;

 private:
  std::vector<std::string> urls_;
};

// The component's fields refer to the other objects by name, so "Name", "Backdrop" and "Cup" must
// match the objects listed below it.
const char* kBoard = R"({"objects": [
  {"name": "Board", "components": [{"class": "LeaderBoardSample", "PRIVATEURL": "http://lb.example/lb/k3y",
     "defaultName": "Rookie", "bgload": "Backdrop", "bgloadcup": "Cup", "maininput": "Name"}]},
  {"name": "Name", "components": [{"class": "InputField"}]},
  {"name": "Backdrop"}, {"name": "Cup"}]})";

// The world gets pointers to the services declared before it, so they must outlive it. Statics are
// reset on both sides, so that no case inherits state from another.
struct Board {
  HeadlessAudio audio;
  HeadlessInput input;
  RecordingApp app;
  RecordingGui gui;
  ManualHttp http;
  Prefs prefs;
  std::unique_ptr<World> world;
  LeaderBoardSample* lb = nullptr;
  InputField* field = nullptr;

  Board() {
    RunStatics::resetAll();
    world = std::make_unique<World>(Services{&audio, &input, &app, &http, &gui, &prefs}, TZ_BUILD_ASSETS, 1);
    loadSceneJson(*world, nlohmann::json::parse(kBoard), "board.json", 0);
    frame();
    lb = world->findComponent<LeaderBoardSample>();
    field = world->findAny("Name")->getComponent<InputField>();
  }
  ~Board() {
    // Destroys the world explicitly while its services still exist, and before the statics are
    // reset.
    world.reset();
    RunStatics::resetAll();
  }
  void frame() { world->frame(1.0 / 60); }
  const std::vector<std::string>& labels() { return gui.lastPassLabels(); }
  // True only when both are active, so a false result means that at least one is hidden.
  bool backdrops() { return world->findAny("Backdrop")->activeSelf() && world->findAny("Cup")->activeSelf(); }
};

TEST(FrontendLeaderboard, NamesBecomeExactAddresses) {
  struct Case {
    std::string typed;
    int score;
    std::string address;
  } cases[] = {
      {"", 0, "http://lb.example/lb/k3y/add-pipe/Rookie/0"},
      {"red fox", 35, "http://lb.example/lb/k3y/add-pipe/red+fox/35"},
      {"a b/c", 5, "http://lb.example/lb/k3y/add-pipe/a+b%2fc/5"},
      {"../../admin", 1, "http://lb.example/lb/k3y/add-pipe/..%2f..%2fadmin/1"},
      {"x?y=1&z#f", 2, "http://lb.example/lb/k3y/add-pipe/x%3fy%3d1%26z%23f/2"},
      {"100% \"ok\"", 3, "http://lb.example/lb/k3y/add-pipe/100%25+%22ok%22/3"},
      {"it's;a:b", 4, "http://lb.example/lb/k3y/add-pipe/it%27s%3ba%3ab/4"},
      {"Zo\xc3\xab", -5, "http://lb.example/lb/k3y/add-pipe/Zo%c3%ab/-5"},
      {"tab\there\nnl\r", 6, "http://lb.example/lb/k3y/add-pipe/tab%09here%0anl%0d/6"},
      {"p|1|2", 7, "http://lb.example/lb/k3y/add-pipe/p%7c1%7c2/7"},
      // The field keeps 15 characters, counted as characters.
      {"abcdefghijklmnopqrstuvwxyz", 8, "http://lb.example/lb/k3y/add-pipe/abcdefghijklmno/8"},
      {"\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9"
       "\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9",
       9,
       "http://lb.example/lb/k3y/add-pipe/" +
           [] {
             std::string s;
             for (int i = 0; i < 15; ++i) s += "%c3%a9";
             return s;
           }() +
           "/9"},
  };
  for (const auto& c : cases) {
    Board b;
    b.prefs.setInt("Completedscore", c.score);
    b.field->type(c.typed);
    b.frame();
    b.lb->saveBtn();
    ASSERT_EQ(b.http.requested().size(), 1u);
    EXPECT_EQ(b.http.requested()[0], c.address) << c.typed;
    EXPECT_EQ(b.prefs.getString("savename"), c.typed.empty() ? "Rookie" : b.field->text());
  }
}

TEST(FrontendLeaderboard, ReplyStatesAndRows) {
  Board b;
  b.frame();
  EXPECT_TRUE(b.labels().empty());
  EXPECT_FALSE(b.backdrops());
  b.lb->saveBtnLeaderboard();
  EXPECT_EQ(b.prefs.getInt("gameover"), 10);
  b.frame();
  EXPECT_EQ(b.labels(), (std::vector<std::string>{"Toper of the Games are:", "(loading...)"}));
  EXPECT_FALSE(b.backdrops());

  // Three lines and a last line feed; a short line skipped; an empty third field dropped.
  b.http.answer(0, 200, "ann|90\nlonely\nbob|50||x\n\ncat|10\n");
  b.frame();
  b.frame();
  EXPECT_EQ(b.labels(), (std::vector<std::string>{"Toper of the Games are:", "1.", "ann", "90", "2.", "bob",
                                                  "50", "3.", "cat", "10"}));
  EXPECT_TRUE(b.backdrops());

  // Back while a second request waits: nothing drawn; its answer shows on the next save.
  b.lb->saveBtn();
  b.lb->backedBtn();
  b.frame();
  EXPECT_TRUE(b.labels().empty());
  EXPECT_FALSE(b.backdrops());
  b.http.answer(1, 200, "dan|70\n");
  b.frame();
  b.lb->saveBtn();
  b.frame();
  EXPECT_EQ(b.labels(), (std::vector<std::string>{"Toper of the Games are:", "1.", "dan", "70"}));

  // The score header.
  b.prefs.setInt("Completedscore", 12);
  b.lb->getSignIn();
  b.frame();
  EXPECT_EQ(b.labels(), (std::vector<std::string>{"Toper of the Games are: 12"}));
}

TEST(FrontendLeaderboard, FailedAnswersKeepTheShownListAndSaySo) {
  const std::string unreachable = LeaderBoardSample::kUnreachableLine;
  struct Case {
    long status;
    const char* body;
  } cases[] = {{0, ""}, {503, "busy|0\n"}, {404, "not found\n"}, {500, "<html>|oops</html>\n"}};
  for (auto c : cases) {
    Board b;
    b.lb->saveBtn();
    b.frame();
    EXPECT_EQ(b.labels(), (std::vector<std::string>{"Toper of the Games are:", "(loading...)"}));
    b.http.answer(0, c.status, c.body);
    b.frame();
    b.frame();
    EXPECT_EQ(b.labels(), (std::vector<std::string>{"Toper of the Games are:", unreachable})) << c.status;
  }
  // With a list on screen, a failed later answer leaves it, with the line under it; the next
  // answer that gets through takes the line away.
  Board b;
  b.lb->saveBtn();
  b.http.answer(0, 200, "ann|90\n");
  b.lb->saveBtn();
  b.http.answer(1, 503, "busy|0\n");
  b.frame();
  b.frame();
  EXPECT_EQ(b.labels(),
            (std::vector<std::string>{"Toper of the Games are:", "1.", "ann", "90", unreachable}));
  b.lb->saveBtn();
  b.http.answer(2, 200, "ann|95\n");
  b.frame();
  b.frame();
  EXPECT_EQ(b.labels(), (std::vector<std::string>{"Toper of the Games are:", "1.", "ann", "95"}));
}

TEST(FrontendLeaderboard, HugeRepliesDrawABoundedList) {
  Board b;
  b.lb->saveBtn();
  std::string many;
  for (int i = 0; i < 5000; ++i) many += "p" + std::to_string(i) + "|" + std::to_string(i) + "\n";
  b.http.answer(0, 200, many);
  b.frame();
  b.frame();
  // The top rows that fit the screen, ranked in the reply's order.
  const size_t fit = LeaderBoardSample::rowsThatFit(1280, 720);
  ASSERT_GE(fit, 6u) << "a 720p screen shows a useful list";
  ASSERT_EQ(b.labels().size(), 1 + 3 * fit);
  EXPECT_EQ(b.labels()[2], "p0");
  EXPECT_EQ(b.labels()[b.labels().size() - 3], std::to_string(fit) + ".");
  EXPECT_EQ(b.labels().back(), std::to_string(fit - 1));

  // One line of a mebibyte, and binary bytes: fields are cut, nothing else drawn.
  b.lb->saveBtn();
  b.http.answer(1, 200, "a|" + std::string(1 << 20, 'b'));
  b.frame();
  b.frame();
  ASSERT_EQ(b.labels().size(), 4u);
  EXPECT_EQ(b.labels()[3], std::string(LeaderBoardSample::kMaxFieldChars, 'b'));
  std::string binary;
  for (int i = 0; i < 4096; ++i) binary += static_cast<char>((i * 37) & 0xff);
  b.lb->saveBtn();
  b.http.answer(2, 200, binary);
  b.frame();
  b.frame();
  EXPECT_LE(b.labels().size(), 1 + 3 * fit);
}

// The real game against the local service: sent address, waiting state, drawn rows.
class FrontendLeaderboardLive : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() / ("tz-lb-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override {
    // listen_after_bind returns only once the server stops, so stop() must come before join(). The
    // thread is not joinable if serve() never started it.
    server_.stop();
    if (thread_.joinable()) thread_.join();
    std::filesystem::remove_all(dir_);
  }
  void serve(int delayMs) {
    tzlb::mountService(server_, board_, {kCode, delayMs, 0});
    // The system picks a free port, so parallel runs do not collide. The port is known only from
    // here on, so serve() must come before base() and run().
    port_ = server_.bind_to_any_port("127.0.0.1");
    ASSERT_GT(port_, 0);
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  std::string base() const { return "http://127.0.0.1:" + std::to_string(port_) + "/lb/" + kCode; }
  std::string run(const std::string& script) {
    auto settings = dir_ / "settings.json";
    // The temporary stream closes at the end of the statement, so the file is complete before the
    // program reads it. The setting points the board at the local service.
    std::ofstream(settings) << R"({"LeaderBoardSample": {"PRIVATEURL": ")" << base() << R"("}})";
    auto file = dir_ / "lb.tz";
    std::ofstream(file) << script;
    auto r = test::sh(std::string(TZ_BINARY) + " --headless --data-dir " + (dir_ / "data").string() +
                      " --settings " + settings.string() + " --script " + file.string() + " --dump " +
                      (dir_ / "dump.json").string());
    // The exit code is kept aside because the return value is the program's output, which the
    // tests print when they fail.
    code_ = r.code;
    return r.out;
  }
  std::string dump() {
    std::ifstream in(dir_ / "dump.json");
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  // Serves both as a segment of the service address and as the string searched for in the output
  // and the dump.
  static constexpr const char* kCode = "Qx7vR2mK9pLw4sTz8nBc3dFh6jYg1aUe5oIi0-ZxWqEr";
  httplib::Server server_;
  tzlb::Board board_;
  std::thread thread_;
  std::filesystem::path dir_;
  int port_ = 0;
  int code_ = -1;
};

TEST_F(FrontendLeaderboardLive, SavesAndDrawsTheServiceList) {
  serve(0);
  board_.add("ace", 90);
  board_.add("bee", 20);
  std::string out =
      run("frames 250\n"
          "set int Completedscore 35\n"
          "type LeaderBoardSample.maininput \"red fox/7\"\n"
          "frames 1\n"
          "press GuiManagers.Guipanels[0]/8/2\n"
          "expect request \"" +
          base() +
          "/add-pipe/red+fox%2f7/35\"\n"
          "waitfor 10 gui \"red fox/7\"\n"
          "expect gui \"Toper of the Games are:\"\n"
          "expect not gui \"(loading...)\"\n"
          "expect guicount 10\n"
          "expect active LeaderBoardSample.bgload\n"
          "expect active LeaderBoardSample.bgloadcup\n"
          "press LeaderBoardSample.bgload/0\n"
          "frames 1\n"
          "expect guicount 0\n");
  EXPECT_EQ(code_, 0) << out;
  EXPECT_EQ(board_.list(), "ace|90\nred fox/7|35\nbee|20\n");
  // The private code is in no log line, no output and nowhere in the dump.
  EXPECT_EQ(out.find(kCode), std::string::npos) << out;
  EXPECT_EQ(dump().find(kCode), std::string::npos);
}

TEST_F(FrontendLeaderboardLive, SlowServiceShowsLoadingUntilItAnswers) {
  serve(1500);
  std::string out =
      run("frames 250\n"
          "press GuiManagers.Guipanels[0]/8/2\n"
          "frames 30\n"
          "expect gui \"(loading...)\"\n"
          "waitfor 20 gui \"Player\"\n"
          "expect guicount 4\n");
  EXPECT_EQ(code_, 0) << out;
}

}  // namespace
}  // namespace tz
