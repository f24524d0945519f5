#pragma once
#include <SDL.h>

#include <map>
#include <string>
#include <vector>

#include "backends/desktop/input_logic.h"
#include "platform/input.h"

namespace tz::desktop {

// Where a control's value comes from. Every source is listed in one table
// (desktop_input.cpp, kBindings) and documented in the README.
enum class Source { Key, Mouse, PadButton, PadAxis, Touch };
enum class TouchPart { StickX, StickY, Aim, Fire };

struct InputBinding {
  const char* control;  // "Horizontal", "Fire1", "Back", "LookX", ...
  Source source;
  int code;     // scancode, mouse button, controller button/axis, TouchPart
  float scale;  // +1/-1 for the two directions of an axis
};
const std::vector<InputBinding>& inputBindings();

// Keyboard, mouse, controllers and the on-screen touch controls, all reaching the same
// named axes. Per frame: beginFrame(), handle() for every event, endFrame(dt).
class DesktopInput : public Input {
 public:
  DesktopInput();
  ~DesktopInput() override;
  float axis(const std::string& name) const override;
  float axisRaw(const std::string& name) const override;
  bool backPressed() const override { return back_ && !blocked_; }
  bool cameBack() const override { return cameBack_; }
  // The window is back from the background: the game sees it in the coming frame.
  void markCameBack() { cameBack_ = true; }
  float lookX() const override { return blocked_ ? 0 : lookX_; }
  float lookY() const override { return blocked_ ? 0 : lookY_; }

  void setScreen(int w, int h) { w_ = w, h_ = h; }
  void beginFrame();
  // overUi: the UI claimed this pointer press (it does not fire); typing: a text field
  // has the keyboard (keys do not move the player).
  void handle(const SDL_Event& e, bool overUi, bool typing);
  void endFrame(float dt);

  // The on-screen controls are shown (and take pointer presses) only in play.
  void setTouchVisible(bool on);
  bool touchVisible() const { return touchVisible_; }
  TouchLayout touchLayout() const { return TouchLayout::forScreen(float(w_), float(h_)); }
  float stickX() const { return stickX_; }
  float stickY() const { return stickY_; }
  bool touchHeld(TouchPart p) const;
  // True when a press at this point belongs to the on-screen controls.
  bool onTouchControl(float x, float y) const;
  // A full-screen ad takes all input while it shows.
  void setBlocked(bool on) { blocked_ = on; }
  // The cursor is captured (relative mouse mode): mouse motion turns the view.
  void setCaptured(bool on) { captured_ = on; }
  bool captured() const { return captured_; }
  // A finger has touched the screen in this run.
  bool touchUsed() const { return touchUsed_; }
  InputKind lastUsed() const override { return lastUsed_; }
  // Where the screen takes fingers (a phone's page), play starts as if touch came last.
  void startWithTouch() { lastUsed_ = InputKind::Touch; }

 private:
  static constexpr int64_t kMouse = -1;
  struct Pointer {
    enum What { None, Stick, Aim, Fire, Look } what = None;
    float x = 0, y = 0;
  };
  void pointerDown(int64_t id, float x, float y);
  void pointerMove(int64_t id, float x, float y, float dx, float dy);
  void pointerUp(int64_t id);
  float sourceValue(const InputBinding& b) const;
  void updateStick();
  // The control's slot in the per-control arrays; -1 for a name no binding has.
  int controlIndex(const std::string& name) const;

  int w_ = 1280, h_ = 720;
  bool keys_[SDL_NUM_SCANCODES] = {};
  bool mouse_[8] = {};
  bool mouseFires_ = false;  // left button went down away from the UI
  std::map<SDL_JoystickID, SDL_GameController*> pads_;
  // Buttons that went down since the frame began: a press released before the frame
  // is read still counts for that one frame.
  bool keyTaps_[SDL_NUM_SCANCODES] = {};
  bool mouseTaps_[8] = {};
  bool padTaps_[SDL_CONTROLLER_BUTTON_MAX] = {};
  bool touchTaps_[4] = {};
  std::map<int64_t, Pointer> pointers_;
  bool touchVisible_ = false;
  float stickX_ = 0, stickY_ = 0;
  // One slot per control name, built once: endFrame allocates nothing.
  std::vector<std::string> controls_;
  std::vector<int> bindingControl_;  // binding index → control slot
  std::vector<float> raw_, smoothed_, digital_, analog_;
  bool back_ = false;
  bool cameBack_ = false;
  float lookX_ = 0, lookY_ = 0;
  bool blocked_ = false;
  bool captured_ = false;
  bool touchUsed_ = false;
  InputKind lastUsed_ = InputKind::MouseKeys;
};

}  // namespace tz::desktop
