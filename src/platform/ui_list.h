#pragma once
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/asset_handles.h"
#include "platform/gui.h"

namespace tz {

// The retained UI of this frame after layout: screen rectangles in pixels (top-left
// origin) in drawing order, back to front.
struct UiItem {
  enum class Kind : uint8_t { Panel, Label, Button, Slider, TextField };
  Kind kind = Kind::Panel;
  // Stable while the element lives; UI events name elements by it.
  uint32_t id = 0;
  Rect rect;
  Color color{};                     // panel and button fill, label text, slider fill
  Color textColor{};                 // button text
  Color backColor{};                 // slider track
  const Texture* texture = nullptr;  // panel and button image
  std::string text;                  // label and button text, a text field's content
  std::string placeholder;           // a text field's text while empty
  float fontPx = 0;
  float rounding = 0;        // panel corners, pixels
  float value = 0;           // slider fill in [0, 1]
  int align = 1;             // 0 left, 1 centre, 2 right
  bool interactable = true;  // a button that is not shows greyed and ignores presses
  bool touchOnly = false;    // drawn and pressed only while the on-screen controls show
};

// Pixels per reference unit of the UI (laid out for 1280×720): the height decides, but
// never so much that 960 units would not fit across, so a layout that keeps within
// 960 × 720 units about its anchors holds from 4:3 to 21:9 and in portrait.
inline float uiScale(float w, float h) { return std::max(0.01f, std::min(h / 720.0f, w / 960.0f)); }

// What the player's settings ask of the window (docs/settings.md).
struct WindowRequest {
  enum class Touch : uint8_t { Auto, On, Off };
  bool fullscreen = false;
  bool vsync = true;
  int frameCap = 0;  // frames a second while vsync is off, 0 none
  bool shadows = true;
  float renderScale = 1;  // of the 3D view's resolution
  Touch touch = Touch::Auto;
  int windowW = 0, windowH = 0;  // the remembered window size, 0 none
};

struct UiList {
  int screenW = 0, screenH = 0;
  float scale = 1;  // pixels per reference unit, for the backend's own paddings and borders
  std::vector<UiItem> items;
  // The scene wants the on-screen stick and buttons.
  bool touchControls = false;
  // Set when the game states its window settings (a run without them keeps the
  // window as it was opened).
  bool hasWindowRequest = false;
  WindowRequest window;
};

// Sets the number of items, keeping the buffers of items given up in `spare` for the next
// growth: panels and bars come and go every few frames in a fight, and items change
// places, so each new item has room for a long line of text.
inline void resizeKeeping(std::vector<UiItem>& items, size_t n, std::vector<UiItem>& spare) {
  // Room for a busy screen from the first frame: a fight's screens reach twice the menu's
  // items when panels open over bars.
  constexpr size_t kRoom = 256;
  if (items.capacity() < kRoom) items.reserve(kRoom);
  if (spare.capacity() < kRoom) spare.reserve(kRoom);
  while (items.size() > n) {
    spare.push_back(std::move(items.back()));
    items.pop_back();
  }
  while (items.size() < n) {
    if (spare.empty()) {
      items.emplace_back().text.reserve(160);
    } else {
      items.push_back(std::move(spare.back()));
      spare.pop_back();
    }
  }
}

// A copy of `from` that reuses `to`'s storage (a plain copy frees and allocates texts).
inline void copyKeeping(UiList& to, const UiList& from, std::vector<UiItem>& spare) {
  to.screenW = from.screenW;
  to.screenH = from.screenH;
  to.scale = from.scale;
  resizeKeeping(to.items, from.items.size(), spare);
  std::copy(from.items.begin(), from.items.end(), to.items.begin());
  to.touchControls = from.touchControls;
  to.hasWindowRequest = from.hasWindowRequest;
  to.window = from.window;
}

// What the window reports back about the UI it drew; ids are UiItem ids of the last list.
class UiEvents {
 public:
  virtual ~UiEvents() = default;
  // A click released on the button it went down on.
  virtual void press(uint32_t id) = 0;
  virtual void type(uint32_t id, const std::string& text) = 0;
  virtual void backspace(uint32_t id) = 0;
  // The window changed by itself: F11, or the player resized it.
  virtual void windowChanged(bool /*fullscreen*/, int /*w*/, int /*h*/) {}
};

}  // namespace tz
