#pragma once
#include <string>

#include "backends/headless/headless_input.h"
#include "platform/input.h"

namespace tz {

class InputTape;

// The one input the game reads, in a window and headless alike. Its sources: the
// devices (a window's keyboard, mouse, pads and touches; none headless), the held
// controls that the script's `key` and `axis` and the bot write, and a driver that
// takes the controls over (the bot while it plays). A replay's tape, when one is set,
// answers instead of all of them; a recording tape notes every value the game reads.
class InputSeat : public Input {
 public:
  InputSeat(Input* devices, bool scripted) : devices_(devices), scripted_(scripted) {}

  HeadlessInput& held() { return held_; }
  // Takes the controls over (null hands them back). The back key stays with the
  // devices and the held controls, so a window can always be left.
  void set(Input* by) { by_ = by; }
  Input* current() const { return by_; }
  void setTape(InputTape* tape) { tape_ = tape; }
  // Before each frame, after the devices took their events.
  void beginFrame() {
    held_.beginFrame();
    backSwallowed_ = false;
  }

  float axis(const std::string& name) const override;
  float axisRaw(const std::string& name) const override;
  bool backPressed() const override;
  bool cameBack() const override;
  // A full-screen ad took this frame's back key: the game below does not see it.
  void swallowBack() { backSwallowed_ = true; }
  float lookX() const override;
  float lookY() const override;
  bool scripted() const override { return scripted_; }
  // Only what hints show: not taped, so a replay shows the hints of its own devices.
  InputKind lastUsed() const override { return devices_ ? devices_->lastUsed() : held_.lastUsed(); }

 private:
  enum class Read { Axis, Raw };
  float live(const std::string& name, Read how) const;

  Input* devices_;
  bool scripted_;
  HeadlessInput held_;
  Input* by_ = nullptr;
  InputTape* tape_ = nullptr;
  bool backSwallowed_ = false;
};

// What a recording or a replay does with the values the game reads (see replay.h).
// Channels: "a NAME" axis, "r NAME" raw axis, "b" back key, "w" back from away, "x"/"y" look.
class InputTape {
 public:
  virtual ~InputTape() = default;
  // Returns the value the game gets: the live one when recording, the taped one when
  // replaying.
  virtual float read(char channel, const std::string& name, float live) = 0;
  virtual bool replaying() const = 0;
};

}  // namespace tz
