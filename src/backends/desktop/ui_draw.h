#pragma once
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/gui.h"
#include "platform/ui_list.h"

struct ImFont;
struct ImDrawList;

namespace tz::desktop {

class SceneRenderer;
class DesktopInput;

// The font in two sizes, rebuilt when the window's height changes enough that
// scaled glyphs would blur.
class Fonts {
 public:
  // False when neither the game's font nor the system's copy could be read (ImGui's
  // built-in font is used then).
  bool build(const std::filesystem::path& assetRoot, int screenHeight);
  bool needsRebuild(int screenHeight) const;
  // The face to draw this text at `px` pixels with.
  ImFont* pick(float px, std::string_view text) const;
  const std::string& file() const { return file_; }

 private:
  ImFont* small_ = nullptr;
  ImFont* large_ = nullptr;
  float smallPx_ = 0, largePx_ = 0;
  int builtFor_ = 0;
  std::string file_;
};

// Draws text inside a rectangle: wrapped at words, each line aligned (0 left,
// 1 centre, 2 right), the block centred vertically.
void drawTextIn(ImDrawList* dl, const Fonts& fonts, float px, const Rect& r, unsigned colour,
                std::string_view text, int align);

// Pointer state of the retained UI for drawing hover and pressed looks (item ids, 0: none).
struct UiPointer {
  float x = -1, y = -1;
  uint32_t pressed = 0;
  uint32_t focused = 0;
};

// The retained UI, drawn from the frame's UI list onto a draw list.
void drawRetainedUi(ImDrawList* dl, SceneRenderer& r, const Fonts& fonts, const UiList& ui,
                    const UiPointer& ptr);

// The on-screen stick and buttons.
void drawTouchControls(ImDrawList* dl, const Fonts& fonts, const DesktopInput& in);

// The immediate-mode pass on ImGui windows without decoration or input; the labels
// are recorded as in the headless form.
class DesktopGui : public RecordingGui {
 public:
  explicit DesktopGui(const Fonts& fonts) : fonts_(fonts) {}
  void beginArea(Rect screenRect) override;
  void endArea() override;
  void beginVertical() override;
  void endVertical() override;
  void beginHorizontal() override;
  void endHorizontal() override;
  void label(const std::string& text, const GuiStyle& style) override;
  void beginPass() override;
  void endPass() override;
  // Set while an ImGui frame is open; outside one the pass only records.
  void setFrameOpen(bool on) { frameOpen_ = on; }

 private:
  enum class Kind { Area, Vertical, Horizontal };
  struct Frame {
    Kind kind;
    int items = 0;
    float x = 0, y = 0;  // area origin on screen
  };
  void beforeItem();
  void ensureArea();
  void closeTo(Kind k);
  const Fonts& fonts_;
  bool frameOpen_ = false;
  int areas_ = 0;
  std::vector<Frame> stack_;
};

}  // namespace tz::desktop
