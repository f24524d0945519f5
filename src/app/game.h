#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/input_seat.h"
#include "app/options.h"
#include "backends/headless/headless_audio.h"
#include "backends/headless/recording_renderer.h"
#include "engine/check.h"
#include "engine/frame_snapshots.h"
#include "engine/prefs.h"
#include "engine/world.h"
#include "platform/app.h"
#include "platform/gui.h"

namespace tz {

namespace desktop {
class Platform;
}
class FrameTape;
class Autoplay;

// One run of the game: the world on its backends, started at the first scene.
class Game {
 public:
  // Throws SceneError for bad settings or scene files, std::runtime_error when no
  // window can be opened.
  // beforeStart sees the store once it is open, before anything has run (replays).
  explicit Game(const Options& o, const std::function<void(Prefs&)>& beforeStart = {});
  ~Game();
  // Saves the store and stops the game's threads and world; false when the save failed.
  // The destructor does it when nobody did.
  bool close();
  // Why the store could not be saved ("FILE: reason"); empty when it was.
  std::string storeError() const;

  World& world() { return *world_; }
  const Options& options() const { return options_; }
  bool headless() const { return options_.headless; }
  // Headless forms (null in a window).
  HeadlessAudio* headlessAudio() { return headlessAudio_.get(); }
  RecordingGui* recordingGui() { return recordingGui_; }
  // What the last frame drew, headless (null in a window).
  RecordingRenderer* recordingRenderer() { return recordingRenderer_.get(); }
  desktop::Platform* platform() { return platform_.get(); }
  // The one input the game reads; the script and the bot hold its controls.
  InputSeat& seat() { return *seat_; }
  HeadlessInput* headlessInput() { return &seat_->held(); }
  InputSeat* inputOverride() { return seat_.get(); }
  // A script drives the run: frames are 1/60 s in a window too, and the ad networks
  // wait for the script's answers.
  bool scripted() const { return scripted_; }
  // A recording or a replay: the seat's input and every frame's time step and state
  // pass through it. Null to stop.
  void setTape(InputTape* input, FrameTape* frames);
  // Calls an operation on the first active component of its class as a button would,
  // and notes it on the tape; false when there is none or the call failed.
  bool call(Component& c, const std::string& op, const OpArg& arg);
  // A command of the script language that changes the game: kept by a recording.
  std::function<void(const std::string&)> onCommand;

  // One frame: events, the frame itself, presenting. False once the game should stop.
  bool step();
  bool quitRequested();
  // Runs before every frame (the runner); the bot runs after these.
  std::vector<std::function<void()>> beforeFrame;
  // The game's bot, made on first use; it plays only while enabled.
  Autoplay& bot();
  // Figures for --bench: the game-logic time of each frame (World::frame alone) and
  // the allocations the main thread made in step() before presenting, counted by
  // allocationCount when set.
  struct FrameFigures {
    int frames = 0;
    double medianUs = 0, p99Us = 0, maxUs = 0;
    int maxFrame = 0;           // the run's frame (from 1) that took maxUs
    double allocsPerFrame = 0;  // over the whole run
    // The steady part: the run's second half, begun no sooner than a second after the last
    // scene load (a short level's second half would hold its load otherwise).
    double steadyAllocsPerFrame = 0;
    long steadyAllocs = 0;  // the steady part's allocations, and its frames
    int steadyFrames = 0;
    int steadyFrom = 0;                  // its first frame (from 1)
    std::vector<int> steadyAllocFrames;  // the second half's frames that allocated (the first few)
    // In a window, the GL driver's allocations while the GL calls ran, per frame of the
    // second half; the figures above leave them out.
    double steadyGlAllocsPerFrame = 0;
  };
  FrameFigures frameFigures() const;
  int framesRun() const { return framesRun_; }
  std::function<long()> allocationCount;

 private:
  void backToAd();
  long glAllocations() const;  // the window's count so far, 0 headless
  Options options_;
  std::vector<std::string> earlyLog_;
  std::unique_ptr<Prefs> prefs_;
  std::unique_ptr<HeadlessAudio> headlessAudio_;
  std::unique_ptr<RecordingApp> headlessApp_;
  std::unique_ptr<RecordingGui> headlessGui_;
  RecordingGui* recordingGui_ = nullptr;
  std::unique_ptr<Http> http_;
  std::unique_ptr<desktop::Platform> platform_;
  std::unique_ptr<InputSeat> seat_;
  FrameTape* frameTape_ = nullptr;
  bool scripted_ = false;
  bool closed_ = false, saved_ = true;
  std::unique_ptr<RecordingRenderer> recordingRenderer_;
  std::unique_ptr<World> world_;
  // Contract breaks go to the world's warning log while it lives.
  std::optional<ScopedContractLog> contractLog_;
  std::unique_ptr<FrameSnapshots> snapshots_;
  std::unique_ptr<Autoplay> bot_;
  double dt_ = 1.0 / 60.0;
  [[maybe_unused]] bool wasAway_ = false;  // the window was in the background last step (window builds)
  int framesRun_ = 0;
  std::vector<double> frameUs_;
  std::vector<long> frameAllocs_;    // the game's own, the GL driver's left out
  std::vector<long> glFrameAllocs_;  // the GL driver's, in a window
  int loadsSeen_ = 0;
  size_t lastLoadEnd_ = 0;  // frames measured when the last scene load was done
};

// The folder for the preference store when --data-dir is not given.
std::string defaultDataDir();
// assets/ next to the binary, else the build tree's copy.
std::string defaultAssetRoot(const char* argv0);

}  // namespace tz
