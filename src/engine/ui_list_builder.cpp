#include "engine/ui_list_builder.h"

#include <algorithm>
#include <atomic>

#include "engine/object.h"
#include "engine/ui.h"
#include "engine/world.h"

namespace tz {

namespace {
// The room a card that fits keeps free of its parent: a strip along the sides, and
// above and below for the banner rows.
constexpr float kFitSides = 0.025f, kFitEnds = 0.035f;
}  // namespace

Rect layoutIn(const UiElement& e, Rect parent, float s, float offsetScale) {
  float x0 = parent.x + parent.w * e.anchorMin.x, x1 = parent.x + parent.w * e.anchorMax.x;
  float y0 = parent.y + parent.h * e.anchorMin.y, y1 = parent.y + parent.h * e.anchorMax.y;
  float rw = (x1 - x0) + e.size.x * s, rh = (y1 - y0) + e.size.y * s;
  float ax = x0 + (x1 - x0) * e.pivot.x, ay = y0 + (y1 - y0) * e.pivot.y;
  const float os = offsetScale;
  Rect r{ax + e.offset.x * os - rw * e.pivot.x, ay + e.offset.y * os - rh * e.pivot.y, rw, rh};
  if (e.fit) {
    // An offset meant for a wide screen must not push a card out of its parent's room.
    const float x0 = parent.x + parent.w * kFitSides, y0 = parent.y + parent.h * kFitEnds;
    r.x = std::clamp(r.x, x0, std::max(x0, parent.x + parent.w * (1 - kFitSides) - r.w));
    r.y = std::clamp(r.y, y0, std::max(y0, parent.y + parent.h * (1 - kFitEnds) - r.h));
  }
  return r;
}

float layoutScale(const UiElement& e, Rect parent, float s, float screenH) {
  if (!e.fit || e.size.x <= 0 || e.size.y <= 0) return s;
  const float room =
      std::min(parent.w * (1 - 2 * kFitSides) / e.size.x, parent.h * (1 - 2 * kFitEnds) / e.size.y);
  return std::max(s, std::min(screenH / UiElement::kRefHeight, room));
}

namespace {

const std::string kTouchControlsTag = "TouchControls";

// Copies what the element shows into its list item (fields assigned one by one, so the
// slot's string buffers are reused).
void describeItem(const UiElement& e, float s, UiItem& it) {
  it.texture = nullptr;
  it.text.clear();
  it.placeholder.clear();
  it.fontPx = 0;
  it.rounding = 0;
  it.value = 0;
  it.align = 1;
  it.interactable = true;
  it.touchOnly = e.touchOnly;
  if (auto* img = dynamic_cast<const Image*>(&e)) {
    it.kind = UiItem::Kind::Panel;
    it.color = img->color;
    it.texture = img->texture;
    it.rounding = img->rounding * s;
  } else if (auto* lab = dynamic_cast<const Label*>(&e)) {
    it.kind = UiItem::Kind::Label;
    it.text = lab->text;
    it.fontPx = lab->fontSize * s;
    it.color = lab->color;
    it.align = lab->align;
  } else if (auto* btn = dynamic_cast<const Button*>(&e)) {
    it.kind = UiItem::Kind::Button;
    it.text = btn->text;
    it.fontPx = btn->fontSize * s;
    it.color = btn->color;
    it.textColor = btn->textColor;
    it.texture = btn->texture;
    it.interactable = btn->interactable;
  } else if (auto* sl = dynamic_cast<const Slider*>(&e)) {
    it.kind = UiItem::Kind::Slider;
    float range = sl->maxValue - sl->minValue;
    it.value = range != 0 ? std::clamp((sl->value - sl->minValue) / range, 0.0f, 1.0f) : 0.0f;
    it.color = sl->fillColor;
    it.backColor = sl->backColor;
  } else if (auto* in = dynamic_cast<const InputField*>(&e)) {
    it.kind = UiItem::Kind::TextField;
    it.text = in->text();
    it.placeholder = in->placeholder;
    it.fontPx = in->fontSize * s;
    it.align = 0;
  }
}

}  // namespace

void UiListBuilder::walk(GameObject* o, Rect parent, float s, UiList& out) {
  if (o->destroyed() || !o->activeSelf()) return;
  Rect childParent = parent;
  float childScale = s;
  bool first = true;
  // Its own elements, in component order, as the marking pass found them.
  const size_t end = o->uiOwnBuild_ == build_ ? ownElements_.size() : 0;
  for (size_t i = o->uiFirst_; i < end && &ownElements_[i]->gameObject() == o; ++i) {
    UiElement* e = ownElements_[i];
    const float es = layoutScale(*e, parent, s, screenH_);
    Rect r = layoutIn(*e, parent, es, s);
    // Children lay out in the first element, enabled or not, as screenRect does.
    if (first) childParent = r, childScale = es;
    first = false;
    if (!e->enabled) continue;
    if (!e->uiListId) e->uiListId = nextId_++;
    elements_.emplace_back(e->uiListId, e);
    size_t n = elements_.size();
    if (n > out.items.size()) resizeKeeping(out.items, n, spare_);
    UiItem& it = out.items[n - 1];
    it.id = e->uiListId;
    it.rect = r;
    describeItem(*e, es, it);
  }
  for (auto* ch : o->children())
    if (ch->uiBuild_ == build_) walk(ch, childParent, childScale, out);
}

void UiListBuilder::build(World& w, int screenW, int screenH, UiList& out) {
  elements_.clear();
  out.screenW = screenW;
  out.screenH = screenH;
  out.scale = UiElement::scaleFor(float(screenW), float(screenH));
  screenH_ = float(screenH);
  out.touchControls = false;
  out.hasWindowRequest = false;
  // Only the branches that lead to an element are walked: a level's figures, props and
  // effects, most of its objects, hold none. Each build marks them with its own number.
  static std::atomic<uint64_t> builds{0};
  build_ = ++builds;
  // The world's list is in object order, then component order: an object's elements
  // come in one run, which it keeps the start of.
  ownElements_.clear();
  w.eachComponent<UiElement>([&](UiElement& e) {
    GameObject* own = &e.gameObject();
    if (own->uiOwnBuild_ != build_) {
      own->uiOwnBuild_ = build_;
      own->uiFirst_ = ownElements_.size();
    }
    ownElements_.push_back(&e);
    for (GameObject* o = own; o && o->uiBuild_ != build_; o = o->parent()) o->uiBuild_ = build_;
  });
  // The first enabled window request on a root, in object order.
  w.eachComponentIncludingInactive<WindowSettings>([&](WindowSettings& ws) {
    if (out.hasWindowRequest || !ws.enabled || ws.gameObject().parent()) return;
    if (windowReport_)
      ws.report = WindowSettings::Report{windowReport_->fullscreen, windowReport_->w, windowReport_->h};
    windowReport_.reset();
    out.hasWindowRequest = true;
    out.window = ws.request;
  });
  // The roots straight from the object list: a roots() copy would allocate every frame.
  for (auto& obj : w.objects()) {
    GameObject* root = obj.get();
    // An active object with the tag, wherever it hangs (sizes first, no call per object).
    if (root->tag.size() == kTouchControlsTag.size() && root->tag == kTouchControlsTag &&
        root->activeInHierarchy())
      out.touchControls = true;
    if (root->parent() || root->destroyed()) continue;
    if (root->uiBuild_ == build_) walk(root, {0, 0, float(screenW), float(screenH)}, out.scale, out);
  }
  resizeKeeping(out.items, elements_.size(), spare_);
}

UiElement* UiListBuilder::find(uint32_t id) const {
  for (auto& [i, e] : elements_)
    if (i == id) return e->gameObject().destroyed() ? nullptr : e;
  return nullptr;
}

void UiListBuilder::press(uint32_t id) {
  if (auto* b = dynamic_cast<Button*>(find(id))) b->press();
}

void UiListBuilder::type(uint32_t id, const std::string& text) {
  if (auto* f = dynamic_cast<InputField*>(find(id))) f->type(text);
}

void UiListBuilder::windowChanged(bool fullscreen, int w, int h) {
  windowReport_ = WindowReport{fullscreen, w, h};
}

void UiListBuilder::backspace(uint32_t id) {
  if (auto* f = dynamic_cast<InputField*>(find(id))) f->backspace();
}

}  // namespace tz
