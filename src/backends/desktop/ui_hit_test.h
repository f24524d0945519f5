#pragma once
#include "platform/ui_list.h"

namespace tz::desktop {

inline bool contains(const Rect& r, float x, float y) {
  return x >= r.x && y >= r.y && x < r.x + r.w && y < r.y + r.h;
}

// The topmost item under a point that takes pointer input: buttons, text fields, and
// visible panels (a panel or a lock overlay covers what lies beneath it).
inline const UiItem* hitTest(const UiList& ui, float x, float y) {
  for (auto it = ui.items.rbegin(); it != ui.items.rend(); ++it) {
    if (!contains(it->rect, x, y)) continue;
    switch (it->kind) {
      case UiItem::Kind::Button:
      case UiItem::Kind::TextField:
        return &*it;
      case UiItem::Kind::Panel:
        if (it->color.a > 0.01f || it->texture) return &*it;
        break;
      default:
        break;
    }
  }
  return nullptr;
}

}  // namespace tz::desktop
