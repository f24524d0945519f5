#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "engine/component.h"
#include "engine/field_codec.h"
#include "platform/gui.h"
#include "platform/ui_list.h"

namespace tz {

// The retained UI model. Each element lays itself out in its parent element's
// rectangle (or the screen) with anchors, a pivot, an offset and a size, in units of
// the reference resolution 1280×720, scaled to the real screen by its height.
class UiElement : public Component {
 public:
  static constexpr float kRefWidth = 1280, kRefHeight = 720;
  static void describe(auto& b) {
    b.field("anchorMin", &UiElement::anchorMin)
        .field("anchorMax", &UiElement::anchorMax)
        .field("pivot", &UiElement::pivot)
        .field("offset", &UiElement::offset)
        .field("size", &UiElement::size)
        .field("fit", &UiElement::fit)
        .field("touchOnly", &UiElement::touchOnly);
  }
  vec2 anchorMin{0.5f, 0.5f};
  vec2 anchorMax{0.5f, 0.5f};
  vec2 pivot{0.5f, 0.5f};
  vec2 offset{0, 0};   // from the anchor point, y down
  vec2 size{100, 40};  // added to the anchors' span
  // A card that grows on narrow (portrait) screens: it and its children lay out at the
  // largest scale at which it still fits its parent, up to the screen height's scale; it
  // grows about its pivot and is kept inside its parent. Where the common scale is the
  // height's it changes nothing.
  bool fit = false;
  // Meant for a finger (LOCK, PICK, the pause button): the window leaves it out while
  // the on-screen controls are not shown.
  bool touchOnly = false;
  // Screen rectangle in pixels, top-left origin, for a screen of w × h pixels.
  Rect screenRect(float w, float h) const;
  static float scaleFor(float w, float h);
  // Given by the UI list builder when it first lays the element out; 0 until then.
  uint32_t uiListId = 0;
};

// A coloured (optionally textured) rectangle: panels, backdrops, overlays.
class Image : public UiElement {
 public:
  static void describe(auto& b) {
    UiElement::describe(b);
    b.field("color", &Image::color).field("texture", &Image::texture).field("rounding", &Image::rounding);
  }
  Color color{1, 1, 1, 1};
  const Texture* texture = nullptr;
  float rounding = 8;
};

class Label : public UiElement {
 public:
  static void describe(auto& b) {
    UiElement::describe(b);
    b.field("text", &Label::text)
        .field("fontSize", &Label::fontSize)
        .field("color", &Label::color)
        .field("align", &Label::align);
  }
  std::string text;
  float fontSize = 28;  // reference units
  Color color{1, 1, 1, 1};
  int align = 1;  // 0 left, 1 centre, 2 right
};

// A button with its bound handler; not interactable buttons show greyed and ignore presses.
class Button : public UiElement {
 public:
  static void describe(auto& b) {
    UiElement::describe(b);
    b.field("interactable", &Button::interactable)
        .field("onClick", &Button::onClick)
        .field("text", &Button::text)
        .field("fontSize", &Button::fontSize)
        .field("color", &Button::color)
        .field("textColor", &Button::textColor)
        .field("texture", &Button::texture);
  }
  bool interactable = true;
  Binding onClick;
  std::string text;
  float fontSize = 28;
  Color color{0.16f, 0.5f, 0.95f, 1};
  Color textColor{1, 1, 1, 1};
  const Texture* texture = nullptr;
  // A click: runs the handler when the object is active and the button interactable.
  bool press();
};

class Slider : public UiElement {
 public:
  static void describe(auto& b) {
    UiElement::describe(b);
    b.field("value", &Slider::value)
        .field("minValue", &Slider::minValue)
        .field("maxValue", &Slider::maxValue)
        .field("fillColor", &Slider::fillColor)
        .field("backColor", &Slider::backColor);
  }
  float value = 0;
  float minValue = 0;
  float maxValue = 1;
  Color fillColor{0.2f, 0.85f, 0.3f, 1};
  Color backColor{0, 0, 0, 0.5f};
};

// Text input with a character limit (0: none). Typing goes through type().
class InputField : public UiElement {
 public:
  static void describe(auto& b) {
    UiElement::describe(b);
    b.field("text", &InputField::text_)
        .field("characterLimit", &InputField::characterLimit)
        .field("placeholder", &InputField::placeholder)
        .field("fontSize", &InputField::fontSize);
  }
  int characterLimit = 0;
  std::string placeholder;
  float fontSize = 28;
  const std::string& text() const { return text_; }
  // Sets the text, cut to the limit (counted in characters, not bytes).
  void setText(const std::string& t);
  // Appends typed text, up to the limit.
  void type(const std::string& t);
  void backspace();

 private:
  std::string text_;
};

// Carries the window settings to the window with the UI list, and takes back what the
// window changed by itself. Read on root objects only.
class WindowSettings : public Component {
 public:
  static void describe(auto&) {}
  WindowRequest request;
  struct Report {
    bool fullscreen = false;
    int w = 0, h = 0;
  };
  // The window's last own change, once: the UI list builder leaves it here.
  std::optional<Report> report;
};

// Counts UTF-8 characters; cuts a UTF-8 text after n characters.
size_t utf8Length(const std::string& s);
std::string utf8Prefix(const std::string& s, size_t n);

}  // namespace tz
