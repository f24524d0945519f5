#pragma once
#include <optional>
#include <utility>
#include <vector>

#include "engine/kind_cache.h"
#include "platform/ui_list.h"

namespace tz {

class World;
class UiElement;

// Lays out the retained UI into the frame's UI list and takes the window's UI events
// back to the elements of the last list built.
class UiListBuilder : public UiEvents {
 public:
  // Every enabled element on an active object, roots in order, depth first. A scene
  // asks for touch controls with an active object tagged "TouchControls".
  void build(World& w, int screenW, int screenH, UiList& out);

  // UiEvents: no effect for ids of elements that are gone or not of the kind.
  void press(uint32_t id) override;
  void type(uint32_t id, const std::string& text) override;
  void backspace(uint32_t id) override;
  void windowChanged(bool fullscreen, int w, int h) override;

 private:
  UiElement* find(uint32_t id) const;
  void walk(class GameObject* o, Rect parent, float s, UiList& out);
  bool holdsUi(const class GameObject* o) const;
  float screenH_ = 0;
  // The objects on the way from each UI element on an active object up to its root,
  // sorted: the walk leaves every other subtree alone (in a big crowd the soldiers' rigs
  // were most of it). Kept from frame to frame, so filling it allocates nothing.
  std::vector<const class GameObject*> withUi_;
  std::vector<const class GameObject*> listed_, lastListed_;  // the chains, this frame and last
  int learntAtLoad_ = -1;  // the scene load whose component classes uiElements_ knows

  KindCache<UiElement> uiElements_;
  KindCache<class WindowSettings> windowSettings_;
  struct WindowReport {
    bool fullscreen;
    int w, h;
  };
  std::optional<WindowReport> windowReport_;
  uint32_t nextId_ = 1;
  // The elements of the last list. Destroyed objects stay allocated until the next
  // scene replacement, which comes after the events and before the next build.
  std::vector<std::pair<uint32_t, UiElement*>> elements_;
  std::vector<UiItem> spare_;  // items the list gave up, with their text buffers
};

// The element's rectangle inside its parent's (the rule of UiElement::screenRect with
// the parent given, so a tree lays out in one walk). Its offset goes at the scale of the
// elements around it: a card that grows does so about the place the scene gives it.
Rect layoutIn(const UiElement& e, Rect parent, float scale, float offsetScale);
inline Rect layoutIn(const UiElement& e, Rect parent, float scale) {
  return layoutIn(e, parent, scale, scale);
}
// The scale the element and its children lay out at, inside its parent, where the
// elements around it use `scale` (see UiElement::fit).
float layoutScale(const UiElement& e, Rect parent, float scale, float screenH);

}  // namespace tz
