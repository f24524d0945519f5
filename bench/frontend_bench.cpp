// The main menu's frame, beside an empty world's frame, and the longest frame while a
// score request waits for a slow leaderboard service.
#include <benchmark/benchmark.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "../tests/support/test_world.h"
#include "backends/common/curl_http.h"
#include "engine/scene_service.h"
#include "frontend/leaderboard.h"

namespace tz {
namespace {

void openMenu(test::TestWorld& tw) {
  tw.w().scenes().readBuildList();
  tw.w().scenes().load("MainMenuFinal");
  tw.frames(3);
}

// Every component of the menu scene, main view, drawing pass included.
void BM_MainMenuFrame(benchmark::State& state) {
  test::TestWorld tw;
  openMenu(tw);
  if (tw.w().scenes().currentName() != "MainMenuFinal") state.SkipWithError("menu did not open");
  for (auto _ : state) tw.w().frame(1.0 / 60);
}
BENCHMARK(BM_MainMenuFrame);

// The same menu with the leaderboard list of 100 rows drawn.
void BM_MainMenuFrameWithList(benchmark::State& state) {
  test::TestWorld tw;
  openMenu(tw);
  auto* lb = tw.w().findComponent<LeaderBoardSample>();
  std::string reply;
  for (int i = 0; i < 100; ++i) reply += "player" + std::to_string(i) + "|" + std::to_string(1000 - i) + "\n";
  lb->saveBtn();
  lb->highScores = reply;
  tw.frames(2);
  // The header, then rank, name and score for each row that fits on the screen.
  const Gui& gui = tw.w().gui();
  const size_t rows =
      std::min<size_t>(100, LeaderBoardSample::rowsThatFit(gui.screenWidth(), gui.screenHeight()));
  const auto& labels = tw.gui.lastPassLabels();
  if (labels.size() != 1 + 3 * rows || std::find(labels.begin(), labels.end(), "player0") == labels.end())
    state.SkipWithError("list not drawn");
  state.counters["rows"] = static_cast<double>(rows);
  for (auto _ : state) tw.w().frame(1.0 / 60);
}
BENCHMARK(BM_MainMenuFrameWithList);

// Baseline: a frame of a world without objects.
void BM_EmptyWorldFrame(benchmark::State& state) {
  test::TestWorld tw;
  tw.frames(2);
  for (auto _ : state) tw.w().frame(1.0 / 60);
}
BENCHMARK(BM_EmptyWorldFrame);

// The local service in its own process, answering after delayMs.
struct Service {
  pid_t pid = -1;
  int port = 0;
  explicit Service(int delayMs) {
    auto exe = std::filesystem::read_symlink("/proc/self/exe").parent_path() / "leaderboard_server";
    int fds[2];
    if (pipe(fds) != 0) return;
    pid = fork();
    if (pid == 0) {
      dup2(fds[1], 1);
      close(fds[0]);
      std::string delay = std::to_string(delayMs);
      execl(exe.c_str(), exe.c_str(), "--port", "0", "--code", "bench", "--delay-ms", delay.c_str(),
            static_cast<char*>(nullptr));
      _exit(127);
    }
    close(fds[1]);
    FILE* out = fdopen(fds[0], "r");
    if (!out || std::fscanf(out, "listening on %d", &port) != 1) port = 0;
    if (out) std::fclose(out);
  }
  ~Service() {
    if (pid > 0) {
      kill(pid, SIGTERM);
      waitpid(pid, nullptr, 0);
    }
  }
};

// Runs menu frames back to back from the save press until the 2-second answer arrives;
// the figure is the longest single frame on the main thread.
void BM_MenuFramesWhileScoreRequestWaits(benchmark::State& state) {
  Service svc(2000);
  if (svc.port <= 0) {
    state.SkipWithError("no leaderboard_server beside the benchmark binary");
    return;
  }
  double worstUs = 0, replyMs = 0;
  int64_t frames = 0;
  for (auto _ : state) {
    HeadlessAudio audio;
    HeadlessInput input;
    RecordingApp app;
    RecordingGui gui;
    Prefs prefs;
    RunStatics::resetAll();
    std::unique_ptr<World> w;
    CurlHttp http([&w](std::function<void()> fn) { w->mainQueue().post(std::move(fn)); });
    w = std::make_unique<World>(Services{&audio, &input, &app, &http, &gui, &prefs}, TZ_BUILD_ASSETS, 1);
    w->scenes().readBuildList();
    w->scenes().load("MainMenuFinal");
    for (int i = 0; i < 3; ++i) w->frame(1.0 / 60);
    auto* lb = w->findComponent<LeaderBoardSample>();
    if (!lb) {
      state.SkipWithError("menu did not open");
      return;
    }
    lb->privateUrl = "http://127.0.0.1:" + std::to_string(svc.port) + "/lb/bench";
    auto start = std::chrono::steady_clock::now();
    lb->saveBtn();
    while (lb->highScores.empty() && std::chrono::steady_clock::now() - start < std::chrono::seconds(10)) {
      auto t0 = std::chrono::steady_clock::now();
      w->frame(1.0 / 60);
      auto t1 = std::chrono::steady_clock::now();
      worstUs = std::max(worstUs, std::chrono::duration<double, std::micro>(t1 - t0).count());
      ++frames;
    }
    replyMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    if (lb->highScores.empty()) state.SkipWithError("no answer within 10 s");
    w.reset();
  }
  state.counters["max_frame_us"] = worstUs;
  state.counters["frames"] = static_cast<double>(frames);
  state.counters["reply_ms"] = replyMs;
}
BENCHMARK(BM_MenuFramesWhileScoreRequestWaits)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tz
