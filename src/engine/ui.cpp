/*
 * Registers the five element classes by name and answers for single elements: where one lies on
 * screen, what a click does, how typed text is kept. Layout climbs to the nearest ancestor
 * element, then applies layoutScale and layoutIn on the way back down, the same rules the list
 * builder uses. Text edits cut only at the start of a UTF-8 character.
 */
#include "engine/ui.h"

#include <algorithm>

#include "engine/registry.h"
#include "engine/ui_list_builder.h"
#include "engine/world.h"

namespace tz {

static Registrar<Image> regImage("Image");
static Registrar<Label> regLabel("Label");
static Registrar<Button> regButton("Button");
static Registrar<Slider> regSlider("Slider");
static Registrar<InputField> regInput("InputField");

float UiElement::scaleFor(float w, float h) { return uiScale(w, h); }

namespace {
// The element's rectangle and the scale its children lay out at.
Rect laidOut(const UiElement& e, float w, float h, float& scale) {
  // Parent rectangle: the nearest ancestor element's, else the screen.
  Rect parent{0, 0, w, h};
  scale = UiElement::scaleFor(w, h);
  for (GameObject* p = e.gameObject().parent(); p; p = p->parent())
    if (auto* pe = p->getComponent<UiElement>()) {
      parent = laidOut(*pe, w, h, scale);
      break;
    }
  // Saved before layoutScale can enlarge it: the offset is placed at the surrounding scale, the
  // size at the element's own.
  const float outer = scale;
  scale = layoutScale(e, parent, scale, h);
  return layoutIn(e, parent, scale, outer);
}
}  // namespace

Rect UiElement::screenRect(float w, float h) const {
  float scale = 0;
  return laidOut(*this, w, h, scale);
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
      // Stops at the lead byte after the nth character, so continuation bytes stay with theirs: of
      // "aé" (three bytes), n = 1 keeps one byte and n = 2 keeps all three.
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
