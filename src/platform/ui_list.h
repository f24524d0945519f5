#pragma once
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
};

struct UiList {
  int screenW = 0, screenH = 0;
  float scale = 1;  // pixels per reference unit, for the backend's own paddings and borders
  std::vector<UiItem> items;
  // The scene wants the on-screen stick and buttons.
  bool touchControls = false;
};

// What the window reports back about the UI it drew; ids are UiItem ids of the last list.
class UiEvents {
 public:
  virtual ~UiEvents() = default;
  // A click released on the button it went down on.
  virtual void press(uint32_t id) = 0;
  virtual void type(uint32_t id, const std::string& text) = 0;
  virtual void backspace(uint32_t id) = 0;
};

}  // namespace tz
