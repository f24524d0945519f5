#include "app/game.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>

#include "app/autoplay.h"
#include "backends/common/curl_http.h"
#include "engine/scene_loader.h"
#include "engine/scene_service.h"
#include "engine/settings.h"
#include "backends/desktop/desktop.h"
#include "frameworks/adnet/networks.h"

namespace tz {

std::string defaultDataDir() {
  if (const char* x = std::getenv("XDG_DATA_HOME"); x && *x) return std::string(x) + "/target-zero";
  if (const char* h = std::getenv("HOME"); h && *h) return std::string(h) + "/.local/share/target-zero";
  return "target-zero-data";
}

std::string defaultAssetRoot(const char* argv0) {
  std::error_code ec;
  auto exe = std::filesystem::canonical("/proc/self/exe", ec);
  if (ec && argv0) exe = std::filesystem::absolute(argv0, ec);
  auto beside = exe.parent_path() / "assets";
  if (std::filesystem::exists(beside / "scenes" / "build.json", ec)) return beside.string();
#ifdef TZ_BUILD_ASSETS
  return TZ_BUILD_ASSETS;
#else
  return beside.string();
#endif
}

Game::Game(const Options& o) : options_(o) {
  std::string dataDir = o.dataDir.empty() ? defaultDataDir() : o.dataDir;
  // The store logs through the app, which exists only after the backends; keep the
  // lines and hand them over once it does.
  prefs_ = std::make_unique<Prefs>(std::filesystem::path(dataDir) / "prefs.json",
                                   [this](const std::string& line) {
                                     if (world_)
                                       world_->app().log(line);
                                     else
                                       earlyLog_.push_back(line);
                                   });

  Services s;
  s.prefs = prefs_.get();
  if (o.headless) {
    headlessAudio_ = std::make_unique<HeadlessAudio>();
    headlessInput_ = std::make_unique<HeadlessInput>();
    headlessApp_ = std::make_unique<RecordingApp>();
    headlessGui_ = std::make_unique<RecordingGui>(o.width, o.height);
    recordingRenderer_ = std::make_unique<RecordingRenderer>(o.width, o.height);
    recordingGui_ = headlessGui_.get();
    s.audio = headlessAudio_.get();
    s.input = headlessInput_.get();
    s.app = headlessApp_.get();
    s.gui = headlessGui_.get();
  } else {
#ifdef TZ_HAVE_DESKTOP
    std::string error;
    platform_ = desktop::Platform::open({o.width, o.height, true}, error);
    if (!platform_) throw std::runtime_error("cannot open a window (" + error + "); use --headless to run without one");
    s.audio = &platform_->audio();
    inputOverride_ = std::make_unique<InputOverride>(platform_->input());
    s.input = inputOverride_.get();
    s.app = &platform_->app();
    s.gui = &platform_->gui();
    recordingGui_ = dynamic_cast<RecordingGui*>(s.gui);
#else
    throw std::runtime_error("this build has no window: run with --headless");
#endif
  }
  http_ = std::make_unique<CurlHttp>([this](std::function<void()> fn) {
    if (world_) world_->mainQueue().post(std::move(fn));
  });
  s.http = http_.get();

  std::string assets = o.assets.empty() ? defaultAssetRoot(nullptr) : o.assets;
  world_ = std::make_unique<World>(s, assets, o.seed);
  for (auto& line : earlyLog_) world_->app().log(line);
  earlyLog_.clear();

  auto defaults = std::filesystem::path(assets) / "settings" / "default.json";
  if (std::filesystem::exists(defaults)) world_->settings().addFile(defaults);
  for (auto& f : o.settings) world_->settings().addFile(f);

  std::string err = world_->scenes().readBuildList();
  if (!err.empty()) throw SceneError(err);
  // Every scene is checked at start, so a bad file stops the run before play; loads
  // reuse the result.
  world_->scenes().checkAll();
  // Each frame the world's lists go to the window, or to the recording renderer headless.
  Renderer* renderer = recordingRenderer_.get();
#ifdef TZ_HAVE_DESKTOP
  if (platform_) renderer = platform_.get();
#endif
  snapshots_ = std::make_unique<FrameSnapshots>(*world_, *renderer);
  world_->renderHook = [this] { snapshots_->submit(world_->findSystem<adnet::AdNetworks>()); };
#ifdef TZ_HAVE_DESKTOP
  if (platform_) platform_->attach({assets, &snapshots_->uiEvents(), [this] { prefs_->save(); }});
#endif
  world_->scenes().loadFirst();
}

Game::~Game() {
  if (world_ && prefs_) prefs_->save();
  world_.reset();
  http_.reset();
}

Autoplay& Game::bot() {
  if (!bot_) bot_ = std::make_unique<Autoplay>(*this);
  return *bot_;
}

bool Game::quitRequested() { return world_->app().quitRequested(); }

bool Game::step() {
  if (quitRequested()) return false;
#ifdef TZ_HAVE_DESKTOP
  if (platform_ && !platform_->pollEvents()) {
    world_->app().quit();
    return false;
  }
#endif
  if (headlessInput_) headlessInput_->beginFrame();
  for (auto& f : beforeFrame) f();
  if (bot_) bot_->tick();
  auto t0 = std::chrono::steady_clock::now();
  world_->frame(dt_);
  auto t1 = std::chrono::steady_clock::now();
  if (options_.bench) frameCpuMs_.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
  ++framesRun_;
#ifdef TZ_HAVE_DESKTOP
  if (platform_) dt_ = std::clamp(platform_->present(), 0.0, 0.25);
#endif
  return !quitRequested();
}

double Game::frameCpuMedianMs() const {
  if (frameCpuMs_.empty()) return 0;
  auto v = frameCpuMs_;
  std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
  return v[v.size() / 2];
}

}  // namespace tz
