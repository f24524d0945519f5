#include "backends/desktop/desktop_input.h"

#include <algorithm>
#include <cmath>

namespace tz::desktop {

namespace {
constexpr float kMouseDegPerPixel = 0.2f;
constexpr float kTouchDegPerPixel = 0.25f;  // per reference pixel (720-high screen)
constexpr float kPadDegPerSecond = 180.0f;
// Axes that move towards their target instead of jumping (movement).
bool smoothed(std::string_view name) { return name == "Horizontal" || name == "Vertical"; }
}  // namespace

// The one table of controls. Look: degrees, x to the right, y upwards.
const std::vector<InputBinding>& inputBindings() {
  using S = Source;
  static const std::vector<InputBinding> kBindings = {
      {"Horizontal", S::Key, SDL_SCANCODE_D, 1},
      {"Horizontal", S::Key, SDL_SCANCODE_RIGHT, 1},
      {"Horizontal", S::Key, SDL_SCANCODE_A, -1},
      {"Horizontal", S::Key, SDL_SCANCODE_LEFT, -1},
      {"Horizontal", S::PadAxis, SDL_CONTROLLER_AXIS_LEFTX, 1},
      {"Horizontal", S::Touch, int(TouchPart::StickX), 1},
      {"Vertical", S::Key, SDL_SCANCODE_W, 1},
      {"Vertical", S::Key, SDL_SCANCODE_UP, 1},
      {"Vertical", S::Key, SDL_SCANCODE_S, -1},
      {"Vertical", S::Key, SDL_SCANCODE_DOWN, -1},
      {"Vertical", S::PadAxis, SDL_CONTROLLER_AXIS_LEFTY, -1},
      {"Vertical", S::Touch, int(TouchPart::StickY), 1},
      // Aiming is what fires in this game: the left button and the right trigger aim.
      {"Aim", S::Mouse, SDL_BUTTON_LEFT, 1},
      {"Aim", S::Key, SDL_SCANCODE_Q, 1},
      {"Aim", S::PadAxis, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 1},
      {"Aim", S::Touch, int(TouchPart::Aim), 1},
      // The fire control never starts a shot, and held it blocks the next: only the
      // on-screen FIRE button drives it.
      {"Fire1", S::Touch, int(TouchPart::Fire), 1},
      {"Pick", S::Key, SDL_SCANCODE_E, 1},
      {"Pick", S::PadButton, SDL_CONTROLLER_BUTTON_A, 1},
      {"Reload", S::Key, SDL_SCANCODE_R, 1},
      {"Reload", S::PadButton, SDL_CONTROLLER_BUTTON_X, 1},
      {"Sprint", S::Key, SDL_SCANCODE_LSHIFT, 1},
      {"Sprint", S::Key, SDL_SCANCODE_RSHIFT, 1},
      {"Sprint", S::PadButton, SDL_CONTROLLER_BUTTON_LEFTSTICK, 1},
      {"Jump", S::Key, SDL_SCANCODE_SPACE, 1},
      {"Jump", S::PadButton, SDL_CONTROLLER_BUTTON_Y, 1},
      {"Cover", S::Key, SDL_SCANCODE_C, 1},
      {"Cover", S::PadButton, SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, 1},
      {"Crouch", S::Key, SDL_SCANCODE_LCTRL, 1},
      {"Crouch", S::PadButton, SDL_CONTROLLER_BUTTON_RIGHTSTICK, 1},
      {"Change", S::Key, SDL_SCANCODE_TAB, 1},
      {"Change", S::PadButton, SDL_CONTROLLER_BUTTON_DPAD_RIGHT, 1},
      {"Drop", S::Key, SDL_SCANCODE_G, 1},
      {"Drop", S::PadButton, SDL_CONTROLLER_BUTTON_DPAD_DOWN, 1},
      {"Shoulder", S::Mouse, SDL_BUTTON_RIGHT, 1},
      {"Shoulder", S::Key, SDL_SCANCODE_V, 1},
      {"Shoulder", S::PadButton, SDL_CONTROLLER_BUTTON_LEFTSHOULDER, 1},
      {"Shoulder", S::PadAxis, SDL_CONTROLLER_AXIS_TRIGGERLEFT, 1},
      // The target lock: on screen it is the LOCK button, which a captured cursor cannot click.
      {"Lock", S::Key, SDL_SCANCODE_T, 1},
      {"Lock", S::PadButton, SDL_CONTROLLER_BUTTON_DPAD_UP, 1},
      {"Back", S::Key, SDL_SCANCODE_ESCAPE, 1},
      {"Back", S::Key, SDL_SCANCODE_AC_BACK, 1},
      {"Back", S::PadButton, SDL_CONTROLLER_BUTTON_B, 1},
      {"LookX", S::PadAxis, SDL_CONTROLLER_AXIS_RIGHTX, 1},
      {"LookY", S::PadAxis, SDL_CONTROLLER_AXIS_RIGHTY, -1},
  };
  return kBindings;
}

DesktopInput::DesktopInput() {
  for (auto& b : inputBindings()) {
    // A new name gets the index it will have once appended, taken before emplace_back() can
    // invalidate the iterator: the six Horizontal rows get 0, the first Vertical row 1.
    auto it = std::find(controls_.begin(), controls_.end(), b.control);
    bindingControl_.push_back(int(it - controls_.begin()));
    if (it == controls_.end()) controls_.emplace_back(b.control);
  }
  raw_.assign(controls_.size(), 0);
  smoothed_.assign(controls_.size(), 0);
  digital_.assign(controls_.size(), 0);
  analog_.assign(controls_.size(), 0);
}

int DesktopInput::controlIndex(const std::string& name) const {
  for (size_t i = 0; i < controls_.size(); ++i)
    if (controls_[i] == name) return int(i);
  // An unknown name isn't an error; axis() and axisRaw() read it as 0.
  return -1;
}

DesktopInput::~DesktopInput() {
  for (auto& [id, pad] : pads_) SDL_GameControllerClose(pad);
}

float DesktopInput::axis(const std::string& name) const {
  // Blocked input takes the unknown-name path, so it reads 0 while endFrame() goes on updating the
  // stored values.
  const int i = blocked_ ? -1 : controlIndex(name);
  return i < 0 ? 0.0f : smoothed_[size_t(i)];
}

float DesktopInput::axisRaw(const std::string& name) const {
  const int i = blocked_ ? -1 : controlIndex(name);
  return i < 0 ? 0.0f : raw_[size_t(i)];
}

bool DesktopInput::touchHeld(TouchPart p) const {
  // The stick parts don't come here: sourceValue() handles them itself, so what isn't Aim is Fire.
  Pointer::What want = p == TouchPart::Aim ? Pointer::Aim : Pointer::Fire;
  for (auto& [id, ptr] : pointers_)
    if (ptr.what == want) return true;
  return false;
}

bool DesktopInput::onTouchControl(float x, float y) const {
  if (!touchVisible_) return false;
  auto l = touchLayout();
  return l.stick.contains(x, y) || l.fire.contains(x, y) || l.aim.contains(x, y);
}

void DesktopInput::setTouchVisible(bool on) {
  if (on == touchVisible_) return;
  touchVisible_ = on;
  if (!on) {
    // Fingers still down lose their roles, look drags included, and do nothing until pressed
    // again; otherwise a hidden stick could stay deflected.
    pointers_.clear();
    stickX_ = stickY_ = 0;
  }
}

void DesktopInput::beginFrame() {
  back_ = false;
  cameBack_ = false;
  lookX_ = lookY_ = 0;
  std::fill(std::begin(keyTaps_), std::end(keyTaps_), false);
  std::fill(std::begin(mouseTaps_), std::end(mouseTaps_), false);
  std::fill(std::begin(padTaps_), std::end(padTaps_), false);
  std::fill(std::begin(touchTaps_), std::end(touchTaps_), false);
}

void DesktopInput::pointerDown(int64_t id, float x, float y) {
  Pointer p;
  p.x = x, p.y = y;
  auto l = touchLayout();
  // The role is fixed here by the first area that matches, in the order stick, fire, aim, look, so
  // a finger sliding off the stick goes on steering.
  if (touchVisible_ && l.stick.contains(x, y))
    p.what = Pointer::Stick;
  else if (touchVisible_ && l.fire.contains(x, y))
    p.what = Pointer::Fire;
  else if (touchVisible_ && l.aim.contains(x, y))
    p.what = Pointer::Aim;
  else if (id != kMouse && x > w_ * 0.5f)
    p.what = Pointer::Look;  // a drag on the right half turns the camera
  // The tap marks make a touch that ends before endFrame() count for this frame.
  if (p.what == Pointer::Aim) touchTaps_[int(TouchPart::Aim)] = true;
  if (p.what == Pointer::Fire) touchTaps_[int(TouchPart::Fire)] = true;
  // Pointers without a role aren't stored, so their later moves are ignored.
  if (p.what != Pointer::None) pointers_[id] = p;
  updateStick();
}

void DesktopInput::pointerMove(int64_t id, float x, float y, float dx, float dy) {
  auto it = pointers_.find(id);
  if (it == pointers_.end()) return;
  it->second.x = x, it->second.y = y;
  if (it->second.what == Pointer::Look) {
    // Scaled by window height so the same share of the screen turns equally far: 100 pixels at 720
    // high and 200 at 1440 both give 25 degrees. max() avoids dividing by zero.
    const float k = kTouchDegPerPixel * 720.0f / float(std::max(h_, 1));
    lookX_ += dx * k;
    lookY_ -= dy * k;
  }
  updateStick();
}

void DesktopInput::pointerUp(int64_t id) {
  pointers_.erase(id);
  updateStick();
}

void DesktopInput::updateStick() {
  // Recomputed from the pointers rather than adjusted, so the stick centres as soon as no pointer
  // holds it.
  stickX_ = stickY_ = 0;
  auto l = touchLayout();
  for (auto& [id, p] : pointers_)
    if (p.what == Pointer::Stick) l.stickValue(p.x, p.y, stickX_, stickY_);
}

void DesktopInput::handle(const SDL_Event& e, bool overUi, bool typing) {
  switch (e.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      const bool down = e.type == SDL_KEYDOWN;
      const auto sc = e.key.keysym.scancode;
      if (down) lastUsed_ = InputKind::MouseKeys;
      // Text entry takes key presses but not releases, so a key held when typing began doesn't
      // stay down. Escape and back still work.
      if (down && typing && sc != SDL_SCANCODE_ESCAPE && sc != SDL_SCANCODE_AC_BACK) break;
      if (sc >= 0 && sc < SDL_NUM_SCANCODES) {
        keys_[sc] = down;
        // Auto-repeat doesn't count as a new press.
        if (down && !e.key.repeat) keyTaps_[sc] = true;
      }
      // Taken from the table, so each key bound to Back sets the flag.
      if (down && !e.key.repeat)
        for (auto& b : inputBindings())
          if (b.source == Source::Key && b.code == sc && std::string_view(b.control) == "Back") back_ = true;
      break;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      // Touches arrive as finger events; their mouse copies only reach the UI.
      if (e.button.which == SDL_TOUCH_MOUSEID) break;
      const bool down = e.type == SDL_MOUSEBUTTONDOWN;
      const int b = e.button.button;
      if (down) lastUsed_ = InputKind::MouseKeys;
      if (b == SDL_BUTTON_LEFT) {
        if (down) {
          // A click on a visible touch control acts as a finger. Elsewhere the left button fires
          // only if it went down off the UI, and mouseFires_ remembers that until release.
          if (onTouchControl(float(e.button.x), float(e.button.y)))
            pointerDown(kMouse, float(e.button.x), float(e.button.y));
          else
            mouseFires_ = !overUi;
        } else {
          pointerUp(kMouse);
          mouseFires_ = false;
        }
      }
      if (b >= 0 && b < 8) {
        // For the left button mouseFires_ must already be settled above; a click on the UI leaves
        // it unpressed.
        mouse_[b] = down && (b != SDL_BUTTON_LEFT || mouseFires_);
        if (mouse_[b]) mouseTaps_[b] = true;
      }
      break;
    }
    case SDL_MOUSEMOTION: {
      if (e.motion.which == SDL_TOUCH_MOUSEID) break;
      // The deltas are 0 because mouse look is added below from relative motion.
      pointerMove(kMouse, float(e.motion.x), float(e.motion.y), 0, 0);
      // In play the cursor is captured and every motion turns the view; with the cursor
      // free (menus, panels) the mouse only points.
      if (captured_) {
        lookX_ += float(e.motion.xrel) * kMouseDegPerPixel;
        lookY_ -= float(e.motion.yrel) * kMouseDegPerPixel;
      }
      break;
    }
    case SDL_FINGERDOWN:
      touchUsed_ = true;
      lastUsed_ = InputKind::Touch;
      // SDL reports finger positions as fractions of the window, so 0.5 on a 1280-wide one becomes
      // 640.
      pointerDown(int64_t(e.tfinger.fingerId), e.tfinger.x * w_, e.tfinger.y * h_);
      break;
    case SDL_FINGERMOTION:
      pointerMove(int64_t(e.tfinger.fingerId), e.tfinger.x * w_, e.tfinger.y * h_, e.tfinger.dx * w_,
                  e.tfinger.dy * h_);
      break;
    case SDL_FINGERUP:
      pointerUp(int64_t(e.tfinger.fingerId));
      break;
    case SDL_CONTROLLERDEVICEADDED:
      // The event carries a device index here but an instance id on removal, so pads_ is keyed by
      // instance id for that lookup to match.
      if (auto* pad = SDL_GameControllerOpen(e.cdevice.which))
        pads_[SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pad))] = pad;
      break;
    case SDL_CONTROLLERDEVICEREMOVED:
      if (auto it = pads_.find(e.cdevice.which); it != pads_.end()) {
        SDL_GameControllerClose(it->second);
        pads_.erase(it);
      }
      break;
    // The event only marks the pad as in use; sourceValue() polls the axis itself.
    case SDL_CONTROLLERAXISMOTION:
      // A resting stick drifts; only a real push counts as using the pad.
      if (std::abs(int(e.caxis.value)) > 16000) lastUsed_ = InputKind::Pad;
      break;
    case SDL_CONTROLLERBUTTONDOWN:
      lastUsed_ = InputKind::Pad;
      // Needed for short presses, since the held state is polled and may be up again by then.
      if (e.cbutton.button < SDL_CONTROLLER_BUTTON_MAX) padTaps_[e.cbutton.button] = true;
      if (e.cbutton.button == SDL_CONTROLLER_BUTTON_B) back_ = true;
      break;
    case SDL_WINDOWEVENT:
      // Keys released while the window had no focus never arrive.
      if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
        std::fill(std::begin(keys_), std::end(keys_), false);
        std::fill(std::begin(mouse_), std::end(mouse_), false);
        pointers_.clear();
        updateStick();
      }
      break;
    default:
      break;
  }
}

float DesktopInput::sourceValue(const InputBinding& b) const {
  switch (b.source) {
    case Source::Key:
      return keys_[b.code] || keyTaps_[b.code] ? b.scale : 0;
    case Source::Mouse:
      return b.code >= 0 && b.code < 8 && (mouse_[b.code] || mouseTaps_[b.code]) ? b.scale : 0;
    case Source::PadButton: {
      if (b.code >= 0 && b.code < SDL_CONTROLLER_BUTTON_MAX && padTaps_[b.code]) return b.scale;
      for (auto& [id, pad] : pads_)
        if (SDL_GameControllerGetButton(pad, SDL_GameControllerButton(b.code))) return b.scale;
      return 0;
    }
    case Source::PadAxis: {
      // With several pads the furthest deflection wins, so an idle pad doesn't cancel an active
      // one.
      float best = 0;
      for (auto& [id, pad] : pads_) {
        float v = deadZone(SDL_GameControllerGetAxis(pad, SDL_GameControllerAxis(b.code)) / 32767.0f);
        if (std::fabs(v) > std::fabs(best)) best = v;
      }
      const bool trigger =
          b.code == SDL_CONTROLLER_AXIS_TRIGGERLEFT || b.code == SDL_CONTROLLER_AXIS_TRIGGERRIGHT;
      // Triggers act as switches: 0.2 gives 0, and 0.31 gives the full scale.
      if (trigger) return best > 0.3f ? b.scale : 0;
      return best * b.scale;
    }
    case Source::Touch:
      switch (TouchPart(b.code)) {
        case TouchPart::StickX:
          return stickX_ * b.scale;
        case TouchPart::StickY:
          return stickY_ * b.scale;
        default:
          return touchHeld(TouchPart(b.code)) || touchTaps_[b.code] ? b.scale : 0;
      }
  }
  return 0;
}

void DesktopInput::endFrame(float dt) {
  std::fill(digital_.begin(), digital_.end(), 0.0f);
  std::fill(analog_.begin(), analog_.end(), 0.0f);
  const auto& bindings = inputBindings();
  for (size_t i = 0; i < bindings.size(); ++i) {
    const InputBinding& b = bindings[i];
    const size_t c = size_t(bindingControl_[i]);
    float v = sourceValue(b);
    // Movement from sticks is kept apart because it is already gradual and skips the ramp that
    // keys get.
    const bool isAnalog = (b.source == Source::PadAxis || b.source == Source::Touch) && smoothed(b.control);
    if (isAnalog)
      analog_[c] = combineAxis(analog_[c], v);
    else
      digital_[c] = std::clamp(digital_[c] + v, -1.0f, 1.0f);
    // A value of 0.5 at 60 frames per second adds 0.5 * 180 / 60 = 1.5 degrees.
    if (b.source == Source::PadAxis && std::string_view(b.control).starts_with("Look")) {
      // The right stick turns the camera at a rate, not by a distance.
      (std::string_view(b.control) == "LookX" ? lookX_ : lookY_) += v * kPadDegPerSecond * dt;
    }
  }
  for (size_t c = 0; c < controls_.size(); ++c) {
    const float d = digital_[c], a = analog_[c];
    if (smoothed(controls_[c])) {
      float& s = smoothed_[c];
      s = smoothAxis(s, d, dt);
      // axisRaw() gets the value without the ramp: D alone is 1 at once, while axis() moves
      // towards it.
      raw_[c] = combineAxis(d, a);
      s = combineAxis(s, a);
      // Analog input must not leave the smoothed value stuck when it is let go.
      if (a != 0 && d == 0) s = a;
    } else {
      // No ramp here, so axis() and axisRaw() agree for these controls.
      raw_[c] = smoothed_[c] = std::fabs(d) > 0 ? d : a;
    }
  }
}

}  // namespace tz::desktop
