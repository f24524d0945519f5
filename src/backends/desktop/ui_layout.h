#pragma once
#include <vector>

#include "engine/object.h"
#include "engine/ui.h"
#include "engine/world.h"

namespace tz::desktop {

// An element and its rectangle on screen (pixels, top-left origin).
struct UiNode {
  UiElement* element;
  Rect rect;
};

// The element's rectangle inside its parent's: same rule as UiElement::screenRect,
// but with the parent given, so a whole tree lays out in one walk.
inline Rect layoutIn(const UiElement& e, Rect parent, float s) {
  float x0 = parent.x + parent.w * e.anchorMin.x, x1 = parent.x + parent.w * e.anchorMax.x;
  float y0 = parent.y + parent.h * e.anchorMin.y, y1 = parent.y + parent.h * e.anchorMax.y;
  float rw = (x1 - x0) + e.size.x * s, rh = (y1 - y0) + e.size.y * s;
  float ax = x0 + (x1 - x0) * e.pivot.x, ay = y0 + (y1 - y0) * e.pivot.y;
  return {ax + e.offset.x * s - rw * e.pivot.x, ay + e.offset.y * s - rh * e.pivot.y, rw, rh};
}

inline bool contains(const Rect& r, float x, float y) {
  return x >= r.x && y >= r.y && x < r.x + r.w && y < r.y + r.h;
}

namespace detail {
inline void walkUi(GameObject* o, Rect parent, float s, std::vector<UiNode>& out) {
  if (o->destroyed() || !o->activeSelf()) return;
  Rect childParent = parent;
  bool first = true;
  for (auto& c : o->components()) {
    auto* e = dynamic_cast<UiElement*>(c.get());
    if (!e) continue;
    Rect r = layoutIn(*e, parent, s);
    // Children lay out in the first element, enabled or not, as screenRect does.
    if (first) childParent = r;
    first = false;
    if (e->enabled) out.push_back({e, r});
  }
  for (auto* ch : o->children()) walkUi(ch, childParent, s, out);
}
}  // namespace detail

// Every enabled element on an active object, in drawing order (roots in order, depth first).
inline std::vector<UiNode> layoutUi(World& w, float screenW, float screenH) {
  std::vector<UiNode> out;
  const float s = UiElement::scaleFor(screenW, screenH);
  for (auto* root : w.roots()) detail::walkUi(root, {0, 0, screenW, screenH}, s, out);
  return out;
}

// The topmost element under a point that takes pointer input: buttons, text fields,
// and visible images (a panel or a lock overlay covers what lies beneath it).
inline UiElement* hitTest(const std::vector<UiNode>& nodes, float x, float y) {
  for (auto it = nodes.rbegin(); it != nodes.rend(); ++it) {
    if (!contains(it->rect, x, y)) continue;
    if (dynamic_cast<Button*>(it->element) || dynamic_cast<InputField*>(it->element)) return it->element;
    if (auto* img = dynamic_cast<Image*>(it->element); img && (img->color.a > 0.01f || img->texture))
      return it->element;
  }
  return nullptr;
}

}  // namespace tz::desktop
