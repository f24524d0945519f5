#pragma once
#include <cstdint>
#include <fstream>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "app/input_seat.h"

namespace tz {

class Prefs;
class World;
struct Options;

// The frames of a run as a tape sees them: the time step going in, the state coming out.
class FrameTape {
 public:
  virtual ~FrameTape() = default;
  // Before the frame: the time step it will use (a replay gives the recorded one).
  virtual double beginFrame(double dt) = 0;
  virtual void endFrame(World& w) = 0;
};

// A hash of what a run has made of the world: clock, scene, store, and every object's
// name, active flag and placement. Equal runs give equal hashes.
uint64_t stateHash(World& w);

// A replay file is text, one record a line:
//   target-zero replay 1          first line
//   seed N / scripted 0|1         how the run was started
//   settings "JSON"               each settings file laid over the defaults, in order
//   pref int|float|text KEY VALUE the store as the run found it
//   c LINE                        a recorded command (Command::recorded), before the next frame
//   f [DT]                        a frame starts (DT, a hex float, when it changed)
//   i CHANNEL NAME VALUE          from this frame on the game reads VALUE there (input_seat.h)
//   h FRAME HASH                  the state hash after that frame, every frame
//   end FRAME HASH                the last frame and its hash
// Every frame, so that a playback that parts names the very frame it parts at.
constexpr int kHashEvery = 1;
// Larger recordings are refused unread (about an hour and a half of play at 60 frames).
constexpr size_t kMaxReplayBytes = size_t(64) << 20;

class ReplayRecorder : public InputTape, public FrameTape {
 public:
  explicit ReplayRecorder(std::string file) : file_(std::move(file)) {}
  // The header; called when the store is open and nothing has run yet.
  bool start(const Options& o, bool scripted, const Prefs& store, std::string& error);
  void command(const std::string& line);
  double beginFrame(double dt) override;
  void endFrame(World& w) override;
  float read(char channel, const std::string& name, float live) override;
  bool replaying() const override { return false; }
  // Writes the closing line; false when any write failed.
  bool finish(World& w);

 private:
  std::string file_;
  std::ofstream out_;
  double lastDt_ = -1;
  std::map<std::pair<char, std::string>, float> values_;
};

class ReplayPlayer : public InputTape, public FrameTape {
 public:
  struct Frame {
    double dt = 1.0 / 60;
    std::vector<std::string> commands;  // run before the frame
    std::vector<std::pair<std::pair<char, std::string>, float>> reads;
  };
  struct Difference {
    int64_t frame = 0;
    uint64_t got = 0, want = 0;
  };
  // Reads the whole file; throws std::runtime_error naming the file and line.
  explicit ReplayPlayer(const std::string& file);

  uint64_t seed() const { return seed_; }
  bool scripted() const { return scripted_; }
  const std::vector<std::string>& settings() const { return settings_; }
  // Puts the recorded store into a fresh one.
  void fillStore(Prefs& p) const;
  const std::vector<Frame>& frames() const { return frames_; }
  // Commands after the last frame.
  const std::vector<std::string>& trailing() const { return trailing_; }
  int64_t lastFrame() const { return endFrame_; }
  uint64_t lastHash() const { return endHash_; }

  double beginFrame(double dt) override;
  void endFrame(World& w) override;
  float read(char channel, const std::string& name, float live) override;
  bool replaying() const override { return true; }
  // The first checked frame whose state differs; frame 0 while none did.
  const Difference& difference() const { return diff_; }

 private:
  std::string file_;
  uint64_t seed_ = 1;
  bool scripted_ = true;
  std::vector<std::string> settings_;
  std::vector<std::pair<std::string, std::string>> prefInts_, prefFloats_, prefTexts_;
  std::vector<Frame> frames_;
  std::vector<std::string> trailing_;
  std::map<int64_t, uint64_t> hashes_;
  int64_t endFrame_ = 0;
  uint64_t endHash_ = 0;
  size_t next_ = 0;
  std::map<std::pair<char, std::string>, float> values_;
  Difference diff_;
};

// --replay: plays the file back and compares; the exit code of the run.
int runReplay(const Options& o);

}  // namespace tz
