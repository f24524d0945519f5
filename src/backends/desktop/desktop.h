#pragma once
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "platform/app.h"
#include "platform/audio.h"
#include "platform/gui.h"
#include "platform/input.h"
#include "platform/renderer.h"
#include "platform/ui_list.h"

namespace tz::desktop {

struct Options {
  int width = 1280;
  int height = 720;
  bool vsync = true;
};

// What the game gives the window once it is set up.
struct Attachment {
  std::filesystem::path assetRoot;    // textures, sounds, the font
  UiEvents* uiEvents = nullptr;       // clicks and typing on the retained UI go here
  std::function<void()> persist;      // the app is going to the background: save now
  std::function<long()> allocations;  // the app's allocation count (--bench), or none
};

// The desktop platform: an SDL2 window with an OpenGL 3.3 core context, Dear ImGui,
// SDL2_mixer audio and SDL input. The app owns the frame loop and calls, per frame:
// pollEvents() → (runner, world.frame()) → present().
// pollEvents() also opens the ImGui frame, so the world's drawing pass can use it; the
// world's render hook then hands drawFrame() the frame's lists, which draws the scene,
// the retained UI, the pass's windows and the overlays, and closes the ImGui frame.
class Platform : public Renderer {
 public:
  virtual ~Platform() = default;
  // Null with a message in error when no window can be opened (no display).
  static std::unique_ptr<Platform> open(const Options& o, std::string& error);

  virtual Audio& audio() = 0;
  virtual Input& input() = 0;
  virtual App& app() = 0;
  virtual Gui& gui() = 0;
  virtual void attach(const Attachment& a) = 0;
  // Handles window, input and app events; false once the window was closed.
  virtual bool pollEvents() = 0;
  // Minimised, hidden or without focus: the app steps no frames (audio is paused and
  // the store saved on the way there) until the window comes back.
  virtual bool inBackground() const = 0;
  // The player's setting: the on-screen controls show in play even without touches.
  virtual void setTouchControlsAlways(bool on) = 0;
  // Swaps buffers (vsync) and returns the real seconds since the previous present.
  virtual double present() = 0;
  // Writes a PNG of the last rendered frame (draws it again).
  virtual bool screenshot(const std::string& file) = 0;

  // Figures for --bench: the renderer's CPU time and object count of the last frame,
  // and the time from open() to the first presented frame.
  struct Figures {
    double rendererMs = 0;
    double rendererPrepMs = 0;  // the renderer's own share, without the GL driver
    int objects = 0;
    double firstFrameMs = 0;
    // Allocations made while the GL calls of the scene and of Dear ImGui ran, in all frames
    // so far: the GL driver's, which the game's own figure leaves out.
    long glAllocations = 0;
  };
  virtual Figures figures() const = 0;
};

}  // namespace tz::desktop
