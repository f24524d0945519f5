#include "engine/ui.h"

#include <algorithm>

#include "engine/registry.h"
#include "engine/world.h"

namespace tz {

static Registrar<Image> regImage("Image");
static Registrar<Label> regLabel("Label");
static Registrar<Button> regButton("Button");
static Registrar<Slider> regSlider("Slider");
static Registrar<InputField> regInput("InputField");

float UiElement::scaleFor(float w, float h) { return uiScale(w, h); }

Rect UiElement::screenRect(float w, float h) const {
  // Parent rectangle: the nearest ancestor element's, else the screen.
  Rect parent{0, 0, w, h};
  for (GameObject* p = gameObject().parent(); p; p = p->parent())
    if (auto* e = p->getComponent<UiElement>()) {
      parent = e->screenRect(w, h);
      break;
    }
  const float s = scaleFor(w, h);
  float x0 = parent.x + parent.w * anchorMin.x, x1 = parent.x + parent.w * anchorMax.x;
  float y0 = parent.y + parent.h * anchorMin.y, y1 = parent.y + parent.h * anchorMax.y;
  float rw = (x1 - x0) + size.x * s, rh = (y1 - y0) + size.y * s;
  float ax = x0 + (x1 - x0) * pivot.x, ay = y0 + (y1 - y0) * pivot.y;
  return {ax + offset.x * s - rw * pivot.x, ay + offset.y * s - rh * pivot.y, rw, rh};
}

bool Button::press() {
  if (!interactable || !isActiveAndEnabled() || !onClick.target) return false;
  if (onClick.target->gameObject().destroyed()) return false;
  return callOperation(*onClick.target, onClick.op, onClick.arg);
}

size_t utf8Length(const std::string& s) {
  size_t n = 0;
  for (unsigned char c : s)
    if ((c & 0xC0) != 0x80) ++n;
  return n;
}

std::string utf8Prefix(const std::string& s, size_t n) {
  size_t count = 0, i = 0;
  for (; i < s.size(); ++i) {
    if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) {
      if (count == n) break;
      ++count;
    }
  }
  return s.substr(0, i);
}

void InputField::setText(const std::string& t) {
  text_ = characterLimit > 0 ? utf8Prefix(t, static_cast<size_t>(characterLimit)) : t;
}

void InputField::type(const std::string& t) { setText(text_ + t); }

void InputField::backspace() {
  if (text_.empty()) return;
  size_t i = text_.size() - 1;
  while (i > 0 && (static_cast<unsigned char>(text_[i]) & 0xC0) == 0x80) --i;
  text_.erase(i);
}

}  // namespace tz
