#include "app/game.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <iostream>
#include <stdexcept>
#include <system_error>
#include <thread>

#include "app/autoplay.h"
#include "app/backends.h"
#include "app/replay.h"
#include "audio/mixer.h"
#include "engine/prefs.h"
#include "engine/registry.h"
#include "engine/scene_loader.h"
#include "engine/scene_service.h"
#include "engine/settings.h"
#include "frameworks/adnet/core.h"
#include "frameworks/adnet/networks.h"
#include "level/arena_library.h"
#include "platform/std_compat.h"
#include "state/platform_keys.h"
#include "state/scene_names.h"

namespace tz {

namespace {
// Without a window nobody sees the log: warnings also go to stderr.
class HeadlessApp : public RecordingApp {
 public:
  void warn(const std::string& line) override {
    RecordingApp::warn(line);
    std::cerr << "target-zero: " << line << std::endl;
  }
};
}  // namespace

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

Game::Game(const Options& o, const std::function<void(Prefs&)>& beforeStart) : options_(o) {
  std::string dataDir = o.dataDir.empty() ? defaultDataDir() : o.dataDir;
  // The store logs through the app, which exists only after the backends; keep the
  // lines and hand them over once it does.
  prefs_ =
      std::make_unique<Prefs>(std::filesystem::path(dataDir) / "prefs.json", [this](const std::string& line) {
        // Each line tells of the player's data at risk (a save that failed, a damaged
        // file): a warning, which a run without a window also shows on stderr.
        if (world_)
          world_->app().warn(line);
        else
          earlyLog_.push_back(line);
      });

  if (beforeStart) beforeStart(*prefs_);

  Services s;
  s.prefs = prefs_.get();
  scripted_ = o.scripted >= 0 ? o.scripted == 1 : o.headless || !o.script.empty();
  if (o.headless) {
    headlessAudio_ = std::make_unique<HeadlessAudio>();
    seat_ = std::make_unique<InputSeat>(nullptr, scripted_);
    headlessApp_ = std::make_unique<HeadlessApp>();
    headlessGui_ = std::make_unique<RecordingGui>(o.width, o.height);
    recordingRenderer_ = std::make_unique<RecordingRenderer>(o.width, o.height);
    recordingRenderer_->recordScene = false;
    recordingGui_ = headlessGui_.get();
    s.audio = headlessAudio_.get();
    s.input = seat_.get();
    s.app = headlessApp_.get();
    s.gui = headlessGui_.get();
  } else {
#ifdef TZ_HAVE_DESKTOP
    std::string error;
    platform_ = openWindow({o.width, o.height, true}, error);
    if (!platform_)
      throw std::runtime_error("cannot open a window (" + error + "); use --headless to run without one");
    s.audio = &platform_->audio();
    seat_ = std::make_unique<InputSeat>(&platform_->input(), scripted_);
    s.input = seat_.get();
    s.app = &platform_->app();
    s.gui = &platform_->gui();
    recordingGui_ = dynamic_cast<RecordingGui*>(s.gui);
#else
    throw std::runtime_error("this build has no window: run with --headless");
#endif
  }
  // The workers are joined before world_ changes (see ~Game), so reading it here is safe.
  http_ = makeHttp([this](std::function<void()> fn) {
    if (world_) world_->mainQueue().post(std::move(fn));
  });
  s.http = http_.get();

  std::string assets = o.assets.empty() ? defaultAssetRoot(nullptr) : o.assets;
  world_ = std::make_unique<World>(s, assets, o.seed);
  for (auto& line : earlyLog_) world_->app().warn(line);
  earlyLog_.clear();
  contractLog_.emplace([this](const std::string& line) { world_->app().warn(line); });

  auto defaults = std::filesystem::path(assets) / "settings" / "default.json";
  if (std::filesystem::exists(defaults)) world_->settings().addFile(defaults);
  for (auto& f : o.settings) world_->settings().addFile(f);

  std::string err = world_->scenes().readBuildList();
  if (!err.empty()) throw SceneError(err);
  // Every scene is checked at start, so a bad file stops the run before play; loads
  // reuse the result. The level's arena files are checked with the level's scene: here,
  // meanwhile (both only read the world, the scene check itself runs on two threads, and a
  // scene's error is still the one reported first), unless the build list checks that
  // scene at its first load (the page, to show its menu sooner).
  const auto& later = world_->scenes().checkedAtFirstLoad();
  const bool arenasNow = std::find(later.begin(), later.end(), scenes::kGamePlay) == later.end();
  std::exception_ptr sceneError, arenaError;
  auto checkScenes = [&] {
    try {
      world_->scenes().checkAll();
    } catch (...) {
      sceneError = std::current_exception();
    }
  };
  std::thread checking;
  if constexpr (kHaveThreads) {
    try {
      checking = std::thread(checkScenes);
    } catch (const std::system_error&) {
      // No thread to be had: one after the other, then.
    }
  }
  try {
    if (arenasNow) ArenaLibrary::of(*world_);
  } catch (...) {
    arenaError = std::current_exception();
  }
  if (checking.joinable())
    checking.join();
  else
    checkScenes();
  if (sceneError) std::rethrow_exception(sceneError);
  if (arenaError) std::rethrow_exception(arenaError);
  // Their models are read on the model cache's threads from now on, beside the menus
  // (with no threads they would all be read here, before the first frame).
  if constexpr (kHaveThreads) {
    world_->scenes().prefetchModels();
    if (arenasNow)
      for (auto& a : ArenaLibrary::of(*world_).arenas()) prefetchSceneModels(*a->scene);
  }
  // Each frame the world's lists go to the window, or to the recording renderer headless.
  Renderer* renderer = recordingRenderer_.get();
#ifdef TZ_HAVE_DESKTOP
  if (platform_) renderer = platform_.get();
#endif
  snapshots_ = std::make_unique<FrameSnapshots>(*world_, *renderer);
  world_->renderHook = [this] { snapshots_->submit(world_->findSystem<adnet::AdNetworks>()); };
  // On a phone a full-screen ad is an activity of its own and the level's loop stops
  // under it; the ad's countdown runs on the network's clock and goes on.
  world_->holdHook = [this] {
    const auto* ads = world_->findSystem<adnet::AdNetworks>();
    return ads && ads->fullScreenShowing() && world_->scenes().currentName() == scenes::kGamePlay;
  };
#ifdef TZ_HAVE_DESKTOP
  if (platform_)
    platform_->attach({assets, &snapshots_->uiEvents(), [this] { prefs_->save(); },
                       [this] { return allocationCount ? allocationCount() : 0L; }});
#endif
  // The mixer is on the stored volumes before the first sound.
  world_->system<Mixer>();
  world_->scenes().loadFirst();
}

Game::~Game() { close(); }

bool Game::close() {
  if (closed_) return saved_;
  closed_ = true;
  if (world_ && prefs_) saved_ = prefs_->save();
  // Threads that post to the main queue stop first: a reply that lands during quit
  // must not run its handler against a world being torn down.
  http_.reset();
  if (world_)
    if (auto* ads = world_->findSystem<adnet::AdNetworks>()) ads->core().stop();
  world_.reset();
  return saved_;
}

std::string Game::storeError() const {
  if (!prefs_ || prefs_->saveError().empty()) return "";
  return prefs_->file().string() + ": " + prefs_->saveError();
}

Autoplay& Game::bot() {
  if (!bot_) bot_ = std::make_unique<Autoplay>(*this);
  return *bot_;
}

bool Game::quitRequested() { return world_->app().quitRequested(); }

bool Game::step() {
  if (quitRequested()) return false;
  // The allocations count from here (events and input too) to the end of the world's
  // frame. The renderer draws inside that frame (its render hook); what the GL driver
  // allocates while the GL calls run is counted apart (the window's figures), and the
  // buffer swap in present() is left out.
  const long a0 = allocationCount ? allocationCount() : 0;
  const long g0 = glAllocations();
#ifdef TZ_HAVE_DESKTOP
  if (platform_ && !platform_->pollEvents()) {
    world_->app().quit();
    return false;
  }
  // Away, as a phone app would be: no frame runs and the clock stands (the time scale
  // is the pause button's alone); the first frame back steps one frame's time.
  if (platform_ && platform_->inBackground()) {
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    wasAway_ = true;
    return !quitRequested();
  }
  if (platform_) {
    const Prefs& p = world_->prefs();
    platform_->setTouchControlsAlways(p.has(platform_keys::kTouchControls) &&
                                      p.get(platform_keys::kTouchControls) == 1);
  }
  const bool back = wasAway_;
  wasAway_ = false;
  if (back) dt_ = 1.0 / 60.0;
#endif
  seat_->beginFrame();
  // The runner, the tape and the bot drive the game from outside: not counted.
  const long d0 = allocationCount ? allocationCount() : 0;
  for (auto& f : beforeFrame) f();
  if (frameTape_) dt_ = frameTape_->beginFrame(dt_);
  if (bot_) bot_->tick();
  backToAd();
  const long d1 = allocationCount ? allocationCount() : 0;
  auto t0 = std::chrono::steady_clock::now();
  world_->frame(dt_);
  auto t1 = std::chrono::steady_clock::now();
  const long a1 = allocationCount ? allocationCount() : 0;
  const long gl = glAllocations() - g0;
  if (frameTape_) frameTape_->endFrame(*world_);
  if (options_.bench) {
    frameUs_.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
    frameAllocs_.push_back((a1 - a0) - (d1 - d0) - gl);
    glFrameAllocs_.push_back(gl);
    if (const int loads = world_->scenes().loadsCompleted(); loads != loadsSeen_) {
      loadsSeen_ = loads;
      lastLoadEnd_ = frameAllocs_.size();
    }
  }
  ++framesRun_;
  // Whoever times the start from outside reads this line: the start ends here, not at the
  // exit (which also waits for a fresh store's durable save).
  if (options_.bench && framesRun_ == 1) std::cout << "first frame done" << std::endl;
#ifdef TZ_HAVE_DESKTOP
  if (platform_) {
    const double real = platform_->present();
    // Back from the background, the real time since the last present is the time away.
    if (!scripted_ && !back) dt_ = std::clamp(real, 0.0, 0.25);
  }
#endif
  return !quitRequested();
}

void Game::backToAd() {
  // As a phone's back key does, a press closes (or skips) a full-screen ad once it offers
  // that, and the game below does not see it.
  auto* ads = world_->findSystem<adnet::AdNetworks>();
  if (!ads || !ads->fullScreenShowing() || !seat_->backPressed()) return;
  seat_->swallowBack();
  const auto items = ads->overlay();
  if (items.empty()) return;
  if (items.back().canClose) ads->pressOverlayButton("close");
  if (items.back().canSkip) ads->pressOverlayButton("skip");
}

void Game::setTape(InputTape* input, FrameTape* frames) {
  seat_->setTape(input);
  frameTape_ = frames;
}

bool Game::call(Component& c, const std::string& op, const OpArg& arg) {
  if (onCommand) {
    std::string line = "call " + c.className() + " " + op;
    if (auto* i = std::get_if<int>(&arg)) line += " " + std::to_string(*i);
    if (auto* t = std::get_if<std::string>(&arg)) {
      line += " \"";
      for (char ch : *t) line += ch == '"' || ch == '\\' ? std::string("\\") + ch : std::string(1, ch);
      line += "\"";
    }
    onCommand(line);
  }
  return callOperation(c, op, arg);
}

long Game::glAllocations() const {
#ifdef TZ_HAVE_DESKTOP
  if (platform_) return platform_->figures().glAllocations;
#endif
  return 0;
}

Game::FrameFigures Game::frameFigures() const {
  FrameFigures f;
  f.frames = static_cast<int>(frameUs_.size());
  if (frameUs_.empty()) return f;
  auto v = frameUs_;
  std::sort(v.begin(), v.end());
  f.medianUs = v[v.size() / 2];
  f.p99Us = v[std::min(v.size() - 1, v.size() * 99 / 100)];
  f.maxUs = v.back();
  f.maxFrame = int(std::max_element(frameUs_.begin(), frameUs_.end()) - frameUs_.begin()) + 1;
  long all = 0, late = 0;
  // The frames a load makes objects in and starts them on are not the steady state.
  constexpr size_t kAfterLoad = 60;
  const size_t half =
      std::min(frameAllocs_.size() - 1, std::max(frameAllocs_.size() / 2, lastLoadEnd_ + kAfterLoad));
  for (size_t i = 0; i < frameAllocs_.size(); ++i) {
    all += frameAllocs_[i];
    if (i >= half) late += frameAllocs_[i];
    if (i >= half && frameAllocs_[i] > 0 && f.steadyAllocFrames.size() < 8)
      f.steadyAllocFrames.push_back(int(i) + 1);
  }
  f.allocsPerFrame = double(all) / double(frameAllocs_.size());
  long glLate = 0;
  for (size_t i = half; i < glFrameAllocs_.size(); ++i) glLate += glFrameAllocs_[i];
  f.steadyGlAllocsPerFrame = double(glLate) / double(std::max<size_t>(glFrameAllocs_.size() - half, 1));
  f.steadyAllocs = late;
  f.steadyFrames = static_cast<int>(frameAllocs_.size() - half);
  f.steadyFrom = static_cast<int>(half) + 1;
  f.steadyAllocsPerFrame = double(late) / double(std::max(f.steadyFrames, 1));
  return f;
}

}  // namespace tz
