#include "engine/ui_list_builder.h"

#include <algorithm>

#include "engine/object.h"
#include "engine/scene_service.h"
#include "engine/ui.h"
#include "engine/world.h"

namespace tz {

namespace {
// The room a card that fits keeps free of its parent: a strip along the sides, and
// above and below for the banner rows.
constexpr float kFitSides = 0.025f, kFitEnds = 0.035f;
}  // namespace

// The anchors span a box in the parent, the size is added to that span, and the result's pivot
// lands on the same fraction of the box, moved by the offset. Default anchors, pivot, offset and
// size in a 1280×720 parent at scale 1 give a corner at 640 - 50 = 590, 360 - 20 = 340.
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
    // std::clamp needs its upper bound to be no less than its lower one. The inner max ensures
    // that, and a card wider than the room then starts at the left margin.
    r.x = std::clamp(r.x, x0, std::max(x0, parent.x + parent.w * (1 - kFitSides) - r.w));
    r.y = std::clamp(r.y, y0, std::max(y0, parent.y + parent.h * (1 - kFitEnds) - r.h));
  }
  return r;
}

// The result is never below s, so a card can grow but not shrink. For a 600×400 card in a 720×1280
// parent, the room is min(684 / 600, 1190.4 / 400) = 1.14 and the height's scale 1.78, so with s =
// 0.6 it lays out at 1.14.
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

bool UiListBuilder::holdsUi(const GameObject* o) const {
  return std::binary_search(withUi_.begin(), withUi_.end(), o);
}

void UiListBuilder::walk(GameObject* o, Rect parent, float s, UiList& out) {
  if (o->destroyed() || !o->activeSelf()) return;
  Rect childParent = parent;
  float childScale = s;
  bool first = true;
  for (auto& c : o->components()) {
    UiElement* e = uiElements_.as(c.get());
    if (!e) continue;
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
    if (holdsUi(ch)) walk(ch, childParent, childScale, out);
}

void UiListBuilder::build(World& w, int screenW, int screenH, UiList& out) {
  elements_.clear();
  out.screenW = screenW;
  out.screenH = screenH;
  out.scale = UiElement::scaleFor(float(screenW), float(screenH));
  screenH_ = float(screenH);
  // Any active object tagged so, wherever it is (a scan of tags, far cheaper than the walk).
  out.touchControls = w.findWithTag(kTouchControlsTag) != nullptr;
  out.hasWindowRequest = false;
  // The classes of a new scene's components, inactive objects' too, are learnt at its first
  // build: the walk now meets some of them only when a card shows mid-fight, and learning a
  // class allocates.
  if (w.scenes().loadsCompleted() != learntAtLoad_) {
    learntAtLoad_ = w.scenes().loadsCompleted();
    for (auto& obj : w.objects())
      for (auto& c : obj->components()) uiElements_.as(c.get());
  }
  // The chains come in object order, the same from frame to frame while the scene keeps
  // its shape: sorted again only when they changed.
  listed_.clear();
  w.eachComponent<UiElement>([&](UiElement& e) {
    for (const GameObject* o = &e.gameObject(); o; o = o->parent()) listed_.push_back(o);
  });
  if (listed_ != lastListed_) {
    lastListed_ = listed_;
    withUi_ = listed_;
    std::sort(withUi_.begin(), withUi_.end());
    withUi_.erase(std::unique(withUi_.begin(), withUi_.end()), withUi_.end());
    // Room for twice as many, so that cards shown mid-fight (the victory card) allocate nothing.
    for (auto* v : {&listed_, &lastListed_, &withUi_})
      if (v->capacity() < 2 * listed_.size()) v->reserve(2 * listed_.size());
  }
  // The roots straight from the object list: a roots() copy would allocate every frame.
  for (auto& obj : w.objects()) {
    GameObject* root = obj.get();
    if (root->parent() || root->destroyed()) continue;
    for (auto& c : root->components())
      if (auto* ws = windowSettings_.as(c.get()); ws && ws->enabled && !out.hasWindowRequest) {
        if (windowReport_)
          ws->report = WindowSettings::Report{windowReport_->fullscreen, windowReport_->w, windowReport_->h};
        windowReport_.reset();
        out.hasWindowRequest = true;
        out.window = ws->request;
      }
    if (holdsUi(root)) walk(root, {0, 0, float(screenW), float(screenH)}, out.scale, out);
  }
  resizeKeeping(out.items, elements_.size(), spare_);
}

UiElement* UiListBuilder::find(uint32_t id) const {
  for (auto& [i, e] : elements_)
    if (i == id) return e->gameObject().destroyed() ? nullptr : e;
  return nullptr;
}

void UiListBuilder::press(uint32_t id) {
  // A cast of null gives null, so an id that is gone and one of another kind both end here without
  // effect.
  if (auto* b = dynamic_cast<Button*>(find(id))) b->press();
}

void UiListBuilder::type(uint32_t id, const std::string& text) {
  if (auto* f = dynamic_cast<InputField*>(find(id))) f->type(text);
}

void UiListBuilder::windowChanged(bool fullscreen, int w, int h) {
  // A newer change replaces one that no build has delivered yet.
  windowReport_ = WindowReport{fullscreen, w, h};
}

void UiListBuilder::backspace(uint32_t id) {
  if (auto* f = dynamic_cast<InputField*>(find(id))) f->backspace();
}

}  // namespace tz
