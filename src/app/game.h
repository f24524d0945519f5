#pragma once
#include <functional>
#include <memory>
#include <string>

#include "app/input_override.h"
#include "app/options.h"
#include "backends/headless/headless_audio.h"
#include "backends/headless/headless_input.h"
#include "backends/headless/recording_renderer.h"
#include "engine/frame_snapshots.h"
#include "engine/prefs.h"
#include "engine/world.h"
#include "platform/app.h"
#include "platform/gui.h"

namespace tz {

namespace desktop {
class Platform;
}
class Autoplay;

// One run of the game: the world on its backends, started at the first scene.
class Game {
 public:
  // Throws SceneError for bad settings or scene files, std::runtime_error when no
  // window can be opened.
  explicit Game(const Options& o);
  ~Game();

  World& world() { return *world_; }
  const Options& options() const { return options_; }
  bool headless() const { return options_.headless; }
  // Headless forms (null in a window, except the input the runner holds).
  HeadlessAudio* headlessAudio() { return headlessAudio_.get(); }
  HeadlessInput* headlessInput() { return headlessInput_.get(); }
  RecordingGui* recordingGui() { return recordingGui_; }
  // What the last frame drew, headless (null in a window).
  RecordingRenderer* recordingRenderer() { return recordingRenderer_.get(); }
  desktop::Platform* platform() { return platform_.get(); }
  // In a window: where another driver of the controls (the bot) takes over.
  InputOverride* inputOverride() { return inputOverride_.get(); }

  // One frame: events, the frame itself, presenting. False once the game should stop.
  bool step();
  bool quitRequested();
  // Runs before every frame (the runner); the bot runs after these.
  std::vector<std::function<void()>> beforeFrame;
  // The game's bot, made on first use; it plays only while enabled.
  Autoplay& bot();
  // Figures for --bench.
  double frameCpuMedianMs() const;
  int framesRun() const { return framesRun_; }

 private:
  Options options_;
  std::vector<std::string> earlyLog_;
  std::unique_ptr<Prefs> prefs_;
  std::unique_ptr<HeadlessAudio> headlessAudio_;
  std::unique_ptr<HeadlessInput> headlessInput_;
  std::unique_ptr<RecordingApp> headlessApp_;
  std::unique_ptr<RecordingGui> headlessGui_;
  RecordingGui* recordingGui_ = nullptr;
  std::unique_ptr<Http> http_;
  std::unique_ptr<desktop::Platform> platform_;
  std::unique_ptr<InputOverride> inputOverride_;
  std::unique_ptr<RecordingRenderer> recordingRenderer_;
  std::unique_ptr<World> world_;
  std::unique_ptr<FrameSnapshots> snapshots_;
  std::unique_ptr<Autoplay> bot_;
  double dt_ = 1.0 / 60.0;
  int framesRun_ = 0;
  std::vector<double> frameCpuMs_;
};

// The folder for the preference store when --data-dir is not given.
std::string defaultDataDir();
// assets/ next to the binary, else the build tree's copy.
std::string defaultAssetRoot(const char* argv0);

}  // namespace tz
