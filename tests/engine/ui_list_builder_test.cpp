// The UI list: the retained UI after layout, and the window's events back to it.
#include "engine/ui_list_builder.h"

#include <gtest/gtest.h>

#include "engine/registry.h"
#include "engine/ui.h"
#include "support/test_world.h"

namespace tz {
namespace {

// Target of the buttons' onClick in kUi, which names it as Canvas#UiListTestClicks with the op
// hit. The count shows whether a press got as far as the bound operation.
class Clicks : public Component {
 public:
  static void describe(auto& b) { b.op("hit", &Clicks::hit); }
  int hits = 0;
  void hit() { ++hits; }
};
Registrar<Clicks> reg("UiListTestClicks");

// A panel with a nested button, a lock overlay over a second button, a slider beyond
// its range, a text field, and an inactive branch.
constexpr const char* kUi = R"({"objects": [
  {"name": "Canvas", "components": [{"class": "Image", "anchorMin": [0, 0], "anchorMax": [1, 1],
     "size": [0, 0], "color": [0, 0, 0, 0]}, {"class": "UiListTestClicks"}],
   "children": [
    {"name": "Panel", "components": [{"class": "Image", "anchorMin": [0.5, 0.5], "anchorMax": [0.5, 0.5],
       "size": [600, 400], "offset": [40, -20], "pivot": [0.5, 0.5], "color": "#203040", "rounding": 10}],
     "children": [
      {"name": "Play", "components": [{"class": "Button", "anchorMin": [0, 1], "anchorMax": [1, 1],
         "pivot": [0.5, 1], "size": [-40, 80], "offset": [0, -20], "text": "Play", "fontSize": 30,
         "onClick": {"target": "Canvas#UiListTestClicks", "op": "hit"}}]},
      {"name": "Locked", "components": [{"class": "Button", "anchorMin": [0, 0], "anchorMax": [0, 0],
         "pivot": [0, 0], "size": [200, 80], "offset": [20, 20], "interactable": false,
         "onClick": {"target": "Canvas#UiListTestClicks", "op": "hit"}}],
       "children": [{"name": "Lock", "components": [{"class": "Image", "anchorMin": [0, 0],
         "anchorMax": [1, 1], "size": [0, 0], "color": "#000000a0"}]}]},
      {"name": "Health", "components": [{"class": "Slider", "value": 150, "maxValue": 100}]},
      {"name": "Name", "components": [{"class": "InputField", "characterLimit": 4, "placeholder": "Your name"}]},
      {"name": "Hidden", "active": false, "components": [{"class": "Button", "size": [600, 400]}]}
     ]}
  ]}]})";

// Loads kUi into a fresh world and keeps one list that each build fills again. Tests call build()
// before item(), since items are looked up in the last list built.
struct UiFixture {
  test::TestWorld tw;
  UiListBuilder builder;
  UiList list;
  UiFixture() {
    tw.load(kUi);
    tw.frames(1);
  }
  void build(int w = 1280, int h = 720) { builder.build(tw.w(), w, h, list); }
  // Matches through the element's uiListId instead of a position in the list, so it works whatever
  // the drawing order. The reference points into list.items: fetch it again after another build.
  const UiItem& item(const std::string& name) {
    for (size_t i = 0; i < list.items.size(); ++i)
      if (list.items[i].id == element(name)->uiListId) return list.items[i];
    throw std::runtime_error("no item for " + name);
  }
  UiElement* element(const std::string& name) { return tw.w().findAny(name)->getComponent<UiElement>(); }
  int hits() { return tw.w().findAny("Canvas")->getComponent<Clicks>()->hits; }
};

TEST(UiListBuilder, LayoutMatchesScreenRectAndListsWhatIsShown) {
  UiFixture f;
  // The height rules the scale at all three sizes: 1, 1.5, and about 0.157 for the tiny window,
  // where rounding to whole pixels would exceed the 1e-3 tolerance.
  for (auto [w, h] : {std::pair{1280, 720}, {1920, 1080}, {200, 113}}) {
    f.build(w, h);
    ASSERT_EQ(f.list.items.size(), 7u) << "inactive objects are left out";
    EXPECT_FLOAT_EQ(f.list.scale, h / 720.0f);
    for (const char* name : {"Canvas", "Panel", "Play", "Locked", "Lock", "Health", "Name"}) {
      // screenRect works out the same rectangle from the element itself, so the builder's layout
      // and the element's own geometry are held to one answer.
      Rect want = f.element(name)->screenRect(float(w), float(h)), got = f.item(name).rect;
      EXPECT_NEAR(got.x, want.x, 1e-3f) << name;
      EXPECT_NEAR(got.y, want.y, 1e-3f) << name;
      EXPECT_NEAR(got.w, want.w, 1e-3f) << name;
      EXPECT_NEAR(got.h, want.h, 1e-3f) << name;
    }
  }
  f.build(1920, 1080);
  EXPECT_EQ(f.list.items.front().id, f.element("Canvas")->uiListId) << "parents draw before their children";
  const UiItem& play = f.item("Play");
  EXPECT_EQ(play.kind, UiItem::Kind::Button);
  EXPECT_EQ(play.text, "Play");
  // 30 at a scale of 1080 / 720 = 1.5 gives 45; the panel's rounding of 10 becomes 15 in the same
  // way.
  EXPECT_FLOAT_EQ(play.fontPx, 45) << "font sizes come scaled to pixels";
  EXPECT_FALSE(f.item("Locked").interactable);
  EXPECT_FLOAT_EQ(f.item("Panel").rounding, 15);
  // The scene sets 150 of at most 100, which would be 1.5 without the clamp.
  EXPECT_FLOAT_EQ(f.item("Health").value, 1) << "slider fill is clamped to its range";
  EXPECT_EQ(f.item("Name").kind, UiItem::Kind::TextField);
  EXPECT_EQ(f.item("Name").placeholder, "Your name");
  EXPECT_FALSE(f.list.touchControls);
  f.tw.w().findAny("Panel")->tag = "TouchControls";
  f.build();
  EXPECT_TRUE(f.list.touchControls) << "the scene asks for touch controls by tag";
}

TEST(UiListBuilder, AFittingCardGrowsOnlyWhereTheWidthHeldItBackAndStaysOnScreen) {
  UiFixture f;
  f.build(1280, 720);
  const Rect wide = f.item("Panel").rect;
  f.element("Panel")->fit = true;
  f.build(1280, 720);
  // At 1280x720 the common scale is already 720 / 720 = 1, so fit has nothing to win back and the
  // card must not move or grow.
  EXPECT_FLOAT_EQ(f.item("Panel").rect.x, wide.x) << "the height's scale already rules";
  EXPECT_FLOAT_EQ(f.item("Panel").rect.w, wide.w);

  // Portrait: the common scale is the width's (540 / 960); the card takes what the
  // screen's width leaves it, its offset kept from pushing it off the side.
  f.build(540, 960);
  const Rect card = f.item("Panel").rect;
  // The panel is 600 units wide, so this is the scale it really got. The common scale would make
  // it 600 * 0.5625 = 337.5 pixels; the checks ask for more than 472.5 and less than 540.
  const float grown = card.w / 600;
  EXPECT_GT(grown, 540 / 960.0f * 1.4f);
  EXPECT_LT(card.w, 540);
  EXPECT_GT(card.x, 0);
  EXPECT_LT(card.x + card.w, 540);
  EXPECT_FLOAT_EQ(f.item("Play").fontPx, 30 * grown) << "its children grow with it";
  EXPECT_FLOAT_EQ(f.list.scale, 540 / 960.0f) << "the rest keeps the common scale";
  for (const char* name : {"Panel", "Play", "Locked", "Lock", "Health", "Name"}) {
    // Fitting has to be known to screenRect too, for the card and everything inside it, or the
    // drawn place and the element's own rectangle would part ways.
    Rect want = f.element(name)->screenRect(540, 960), got = f.item(name).rect;
    EXPECT_NEAR(got.x, want.x, 1e-3f) << name;
    EXPECT_NEAR(got.y, want.y, 1e-3f) << name;
    EXPECT_NEAR(got.w, want.w, 1e-3f) << name;
    EXPECT_NEAR(got.h, want.h, 1e-3f) << name;
  }
  // Never beyond the height's scale, however much room there is.
  f.element("Panel")->size = {60, 40};
  f.build(540, 960);
  // The common scale would give 33.75 pixels. The small card has room for far more, but stops at
  // 60 * 1.333 = 80.
  EXPECT_FLOAT_EQ(f.item("Panel").rect.w, 60 * 960 / 720.0f);
}

TEST(UiListBuilder, EventsReachTheElementsByStableIds) {
  UiFixture f;
  f.build();
  // Copies of the ids are kept, not references to the items, because the next build refills the
  // list.
  const uint32_t play = f.item("Play").id, name = f.item("Name").id;
  // A new element ahead of them in drawing order must not shift their ids.
  f.tw.w().findAny("Hidden")->setActive(true);
  f.build();
  EXPECT_EQ(f.item("Play").id, play);
  EXPECT_EQ(f.item("Name").id, name);

  f.builder.press(play);
  // The press runs the onClick operation at once; no frame passes between the two lines.
  EXPECT_EQ(f.hits(), 1);
  f.builder.press(f.item("Locked").id);
  f.builder.press(name);  // not a button
  f.builder.press(9999);  // no such item
  EXPECT_EQ(f.hits(), 1) << "a greyed button, a text field and an unknown id do nothing";

  // Three characters but four bytes in UTF-8. With a limit of 4 characters, "xyz" still adds its
  // x, and backspace takes that x away again. A limit counted in bytes would add nothing, and
  // backspace would then eat the ë.
  f.builder.type(name, "Zoë");
  f.builder.type(name, "xyz");
  f.builder.backspace(name);
  auto* field = f.tw.w().findAny("Name")->getComponent<InputField>();
  EXPECT_EQ(field->text(), "Zoë") << "typing keeps the character limit";
  f.builder.type(play, "x");  // not a text field: ignored

  // An element destroyed after the list was built takes no more events.
  f.tw.w().destroy(f.tw.w().findAny("Play"));
  // No build has run since the destroy, so the list still holds this item; the press itself must
  // notice that the element is gone.
  f.builder.press(play);
  EXPECT_EQ(f.hits(), 1);
}

// The walk skips branches without elements; what it must still find: an element under
// objects that hold none, one moved there or added later, and the touch-controls tag on an
// object without an element.
TEST(UiListBuilder, FindsElementsAndTheTagAnywhereBelowObjectsWithoutUi) {
  test::TestWorld tw;
  tw.load(R"({"objects": [
    {"name": "Figure", "children": [{"name": "Rig", "children": [{"name": "Limb"},
      {"name": "Bar", "components": [{"class": "Slider", "value": 50}]}]}]},
    {"name": "Prop", "children": [{"name": "Stick", "tag": "TouchControls", "active": false}]}]})");
  tw.frames(1);
  UiListBuilder builder;
  UiList list;
  World& w = tw.w();
  auto ids = [&] {
    builder.build(w, 1280, 720, list);
    std::vector<uint32_t> out;
    for (const UiItem& it : list.items) out.push_back(it.id);
    return out;
  };
  auto id = [&](const char* name) { return w.findAny(name)->getComponent<UiElement>()->uiListId; };
  auto got = ids();
  EXPECT_EQ(got, std::vector<uint32_t>{id("Bar")});
  EXPECT_FALSE(list.touchControls);
  w.findAny("Stick")->setActive(true);
  ids();
  EXPECT_TRUE(list.touchControls);

  w.findAny("Bar")->setParent(w.findAny("Stick"));
  GameObject* late = w.createObject("Late", w.findAny("Limb"));
  late->addComponent<Image>();
  tw.frames(1);
  got = ids();
  EXPECT_EQ(got, (std::vector<uint32_t>{id("Late"), id("Bar")})) << "object order, depth first";
  w.findAny("Prop")->setActive(false);
  got = ids();
  EXPECT_EQ(got, std::vector<uint32_t>{id("Late")});
  EXPECT_FALSE(list.touchControls);
}

// The window request: the first enabled one on a root, in object order, active or not;
// the window's own change goes back to that one.
TEST(UiListBuilder, TakesTheFirstEnabledWindowRequestOnARoot) {
  test::TestWorld tw;
  World& w = tw.w();
  auto settings = [&](const char* name, GameObject* parent, int frameCap, bool enabled) {
    GameObject* o = w.createObject(name, parent);
    auto* ws = o->addComponent<WindowSettings>();
    ws->request.frameCap = frameCap;
    ws->enabled = enabled;
    return ws;
  };
  settings("Below", w.createObject("Holder"), 1, true);
  settings("Off", nullptr, 2, false);
  WindowSettings* hidden = settings("Hidden", nullptr, 3, true);
  settings("Later", nullptr, 4, true);
  hidden->gameObject().setActive(false);
  tw.frames(1);
  UiListBuilder builder;
  UiList list;
  builder.windowChanged(true, 800, 600);
  builder.build(w, 1280, 720, list);
  ASSERT_TRUE(list.hasWindowRequest);
  EXPECT_EQ(list.window.frameCap, 3);
  ASSERT_TRUE(hidden->report.has_value());
  EXPECT_EQ(hidden->report->w, 800);
  w.destroy(&hidden->gameObject());
  builder.build(w, 1280, 720, list);
  EXPECT_EQ(list.window.frameCap, 4);
}

}  // namespace
}  // namespace tz
