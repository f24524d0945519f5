// Every screen of the flow at four window shapes, checked from the UI list the window
// would draw: what must stay readable does not overlap other readable elements, the
// banners that show with it or the touch controls, stays on screen, and its text fits
// its box.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "app/game.h"
#include "backends/desktop/input_logic.h"
#include "engine/prefs.h"
#include "engine/run_static.h"
#include "engine/scene_service.h"
#include "engine/world.h"
#include "frontend/gui_managers.h"
#include "frontend/leaderboard.h"
#include "frontend/panel_switch.h"
#include "level/allenemies.h"
#include "state/boot.h"
#include "state/keys.h"

namespace tz {
namespace {

// Advance of a character in DejaVu Sans, in ems, a little generous.
float advance(unsigned char c) {
  if (c == ' ') return 0.32f;
  // The narrow and wide sets are tested before the letter ranges, because 'I', 'M' and 'W' would
  // otherwise take the 0.72 of the other capitals.
  if (std::string_view("Iijlt.,:;!|'()").find(char(c)) != std::string_view::npos) return 0.36f;
  if (std::string_view("MWmw%").find(char(c)) != std::string_view::npos) return 0.92f;
  if (c >= 'A' && c <= 'Z') return 0.72f;
  if (c >= '0' && c <= '9') return 0.64f;
  // Counting per byte avoids decoding: a two-byte character comes to 0.7 em, a three-byte one to
  // 1.05.
  if (c >= 0x80) return 0.35f;  // each byte of a multi-byte character
  return 0.6f;
}

// Sums the advances without kerning: "TOP" at 20 px is 3 * 0.72 * 20 = 43.2 px.
float textWidth(std::string_view s, float px) {
  float w = 0;
  for (unsigned char c : s) w += advance(c) * px;
  return w;
}

// Lines the window's greedy word wrap makes of the text in a box this wide; 0 when a
// single word does not fit.
int wrappedLines(const std::string& text, float px, float width) {
  int lines = 0;
  std::stringstream paragraphs(text);
  for (std::string para; std::getline(paragraphs, para);) {
    std::stringstream words(para);
    // A negative width marks a line that has no word yet, so its first word is placed without a
    // space before it.
    float line = -1;
    // Counted before any word is read, so a blank paragraph still takes a line of height. A final
    // line feed adds none, because getline yields no empty last piece.
    ++lines;
    for (std::string w; words >> w;) {
      const float ww = textWidth(w, px);
      if (ww > width) return 0;
      if (line < 0)
        line = ww;
      else if (line + textWidth(" ", px) + ww <= width)
        line += textWidth(" ", px) + ww;
      else
        ++lines, line = ww;
    }
  }
  // Empty text also gives 0, the value that means a misfit, so faults() skips empty text before it
  // calls this.
  return lines;
}

// Each edge must pass the other box's opposite edge by more than half a pixel, so neighbours that
// share a border do not count.
bool overlaps(const Rect& a, const Rect& b) {
  const float e = 0.5f;
  return a.x + e < b.x + b.w && b.x + e < a.x + a.w && a.y + e < b.y + b.h && b.y + e < a.y + a.h;
}

// Clamping the centre into the box gives the box's nearest point, which lies in the circle when
// its squared distance is below the squared radius. A centre inside the box gives 0. Width and
// height must not be negative, or std::clamp gets its bounds in the wrong order.
bool touches(const Rect& r, const desktop::Circle& c) {
  const float nx = std::clamp(c.x, r.x, r.x + r.w), ny = std::clamp(c.y, r.y, r.y + r.h);
  return (nx - c.x) * (nx - c.x) + (ny - c.y) * (ny - c.y) < c.r * c.r;
}

struct Shape {
  int w, h;
};
// The one portrait shape is the only one that reaches the finger-size check. The widths all
// differ, which the directory names in SetUp rely on.
const Shape kShapes[] = {{1280, 720}, {800, 600}, {1680, 720}, {540, 960}};

std::string describe(const UiItem& it) {
  std::ostringstream o;
  o << '"' << it.text << "\" at " << it.rect.x << "," << it.rect.y << " " << it.rect.w << "x" << it.rect.h;
  return o.str();
}

// Items under an opaque full-screen backdrop are out of sight: the first one in sight.
size_t firstInSight(const UiList& ui) {
  // Later items draw over earlier ones, so the last matching panel wins. With no such panel the
  // result is 0 and the whole list counts.
  const float W = float(ui.screenW), H = float(ui.screenH);
  size_t first = 0;
  for (size_t i = 0; i < ui.items.size(); ++i) {
    const UiItem& it = ui.items[i];
    if (it.kind == UiItem::Kind::Panel && it.color.a >= 0.6f && it.rect.x <= 0.5f && it.rect.y <= 0.5f &&
        it.rect.w >= W - 1 && it.rect.h >= H - 1)
      first = i;
  }
  return first;
}

// The faults of one screen, as lines; empty when it holds.
std::vector<std::string> faults(const UiList& ui, const std::vector<AdOverlayItem>& ads, bool touchShown) {
  // Works in three steps: pick the readable elements, collect the banner boxes, then test each
  // element against the screen, the later elements, the banners, the touch circles and its own
  // text. One element can add several lines.
  std::vector<std::string> out;
  const float W = float(ui.screenW), H = float(ui.screenH);
  const size_t first = firstInSight(ui);
  // So is an element that a later, mostly opaque panel covers whole (a lock on a button).
  auto covered = [&](size_t i) {
    // Only panels later in the list can hide an element, as earlier ones are drawn beneath it.
    // Partial cover does not count, so a half-hidden button is still checked.
    const Rect& r = ui.items[i].rect;
    for (size_t j = i + 1; j < ui.items.size(); ++j) {
      const UiItem& p = ui.items[j];
      if (p.kind == UiItem::Kind::Panel && p.color.a >= 0.6f && p.rect.x <= r.x + 0.5f &&
          p.rect.y <= r.y + 0.5f && p.rect.x + p.rect.w >= r.x + r.w - 0.5f &&
          p.rect.y + p.rect.h >= r.y + r.h - 0.5f)
        return true;
    }
    return false;
  };
  // These point into ui.items, which stays unchanged for the whole call.
  std::vector<const UiItem*> readable;
  for (size_t i = first; i < ui.items.size(); ++i) {
    const UiItem& it = ui.items[i];
    // A label needs text and some opacity to count, while buttons and text fields count even
    // without a caption, since they still take up space that others must keep clear of.
    const bool text = (it.kind == UiItem::Kind::Label && !it.text.empty() && it.color.a > 0.1f) ||
                      it.kind == UiItem::Kind::Button || it.kind == UiItem::Kind::TextField;
    if (text && it.rect.w > 0 && it.rect.h > 0 && !covered(i)) readable.push_back(&it);
  }
  std::vector<Rect> banners;
  for (auto& a : ads)
    if (a.kind == AdOverlayItem::Kind::Banner) banners.push_back(bannerRect(a, ui.screenW, ui.screenH));
  const auto touch = desktop::TouchLayout::forScreen(W, H);
  for (size_t i = 0; i < readable.size(); ++i) {
    const UiItem& a = *readable[i];
    const Rect& r = a.rect;
    if (r.x < -1 || r.y < -1 || r.x + r.w > W + 1 || r.y + r.h > H + 1)
      out.push_back("off screen: " + describe(a));
    // Starting after i reports each overlapping pair once and never compares an element with
    // itself.
    for (size_t j = i + 1; j < readable.size(); ++j)
      if (overlaps(r, readable[j]->rect))
        out.push_back("overlap: " + describe(a) + " and " + describe(*readable[j]));
    for (auto& b : banners)
      if (overlaps(r, b)) out.push_back("under a banner: " + describe(a));
    if (touchShown)
      for (auto* c : {&touch.stick, &touch.fire, &touch.aim})
        if (touches(r, *c)) out.push_back("under a touch control: " + describe(a));
    // An empty text field shows its placeholder, so that is the text which must fit.
    const std::string& shown = a.kind == UiItem::Kind::TextField && a.text.empty() ? a.placeholder : a.text;
    if (shown.empty()) continue;
    // The padding is the total taken off the box's width before wrapping; a label may use its full
    // width.
    const float pad = a.kind == UiItem::Kind::Button      ? 16 * ui.scale
                      : a.kind == UiItem::Kind::TextField ? 24 * ui.scale
                                                          : 0;
    const int lines = wrappedLines(shown, a.fontPx, r.w - pad);
    // A line is taken as 1.15 times the font size. In a 30 px box at 20 px, one line needs 23 px
    // and fits, two need 46 px and do not.
    if (lines == 0 || float(lines) * a.fontPx * 1.15f > r.h + 1)
      out.push_back("text does not fit: " + describe(a));
  }
  return out;
}

class Layout : public ::testing::TestWithParam<Shape> {
 protected:
  void SetUp() override {
    // The process id and the width keep runs in parallel, and the shapes within one run, from
    // sharing saved data.
    dir_ = std::filesystem::temp_directory_path() /
           ("tz-layout-" + std::to_string(::getpid()) + "-" + std::to_string(GetParam().w));
    std::filesystem::remove_all(dir_);
    RunStatics::resetAll();
    Options o;
    o.headless = true;
    o.dataDir = dir_.string();
    o.assets = TZ_BUILD_ASSETS;
    o.width = GetParam().w;
    o.height = GetParam().h;
    game_ = std::make_unique<Game>(o);
  }
  void TearDown() override {
    // The game goes first, so that it no longer exists when the statics are reset and its data
    // directory is deleted.
    game_.reset();
    RunStatics::resetAll();
    std::filesystem::remove_all(dir_);
  }
  World& w() { return game_->world(); }
  void frames(int n) {
    for (int i = 0; i < n; ++i) game_->step();
  }
  template <class T>
  T& the() {
    // Looked up afresh on each call, so that a step after a scene change does not work on a
    // component from the scene before.
    T* t = w().findComponent<T>();
    EXPECT_NE(t, nullptr);
    return *t;
  }
  // The switch on the object of that name.
  PanelSwitch& switchOn(const std::string& object) {
    GameObject* o = w().find(object);
    EXPECT_NE(o, nullptr) << object;
    return *o->getComponent<PanelSwitch>();
  }
  // fingerSized: a card whose buttons must grow to a finger's size on a portrait screen.
  void check(const std::string& screen, bool fingerSized = false) {
    const auto* r = game_->recordingRenderer();
    ASSERT_NE(r, nullptr);
    const bool touch = r->lastUi().touchControls;
    // ADD_FAILURE does not stop the test, so one run lists the faults of every screen it reaches.
    for (auto& f : faults(r->lastUi(), r->lastAds(), touch))
      ADD_FAILURE() << GetParam().w << "x" << GetParam().h << " " << screen << ": " << f;
    if (fingerSized && GetParam().h > GetParam().w)
      for (size_t i = firstInSight(r->lastUi()); i < r->lastUi().items.size(); ++i)
        if (const UiItem& it = r->lastUi().items[i]; it.kind == UiItem::Kind::Button && it.rect.h < kFingerPx)
          ADD_FAILURE() << screen << ": a button too small for a finger: " << describe(it);
    // Reached only when the renderer was there, so the count at the end of the flow also shows a
    // check that was cut short.
    ++checked_;
  }
  // A touch target's height in pixels, less a little for rounding.
  static constexpr float kFingerPx = 43;

  std::filesystem::path dir_;
  std::unique_ptr<Game> game_;
  int checked_ = 0;
};

TEST_P(Layout, EveryScreenOfTheFlowStaysReadable) {
  frames(30);
  check("splash");
  frames(240);
  ASSERT_EQ(w().scenes().currentName(), "MainMenuFinal");
  check("first-run card", true);
  the<Destruct>().destroyCurrentPanel();
  frames(2);
  check("menu");
  the<GuiManagers>().guiButtons("Exit");
  frames(2);
  check("exit question", true);
  the<GuiManagers>().guiButtons("No");
  frames(2);
  switchOn("SettingsSwitch").open();
  frames(2);
  check("settings", true);
  switchOn("SettingsSwitch").close();
  switchOn("MoreGames").open();
  frames(2);
  check("more games");
  switchOn("MoreGames").close();
  the<LeaderBoardSample>().saveBtn();
  frames(2);
  check("leaderboard");
  the<LeaderBoardSample>().backedBtn();
  frames(2);
  the<GuiManagers>().guiButtons("Play");
  frames(2);
  check("level select");
  the<GuiManagers>().lvlSelection(3);
  frames(30);
  check("loading");
  frames(80);
  ASSERT_EQ(w().scenes().currentName(), "GamePlay");
  frames(10);
  check("level briefing");
  frames(7 * 60);
  check("level HUD");
  the<allenemies>().paused();
  frames(15);
  check("pause", true);
  switchOn("SettingsSwitch").open();
  frames(2);
  check("settings in the level", true);
  switchOn("SettingsSwitch").close();
  the<allenemies>().resume();
  frames(10);
  w().prefs().set(keys::kEnemyCounterZ, 0);
  frames(45);
  check("victory", true);
  // A restart with targets left, so the attempt is not won at once.
  w().prefs().set(keys::kEnemyCounterZ, 3);
  the<allenemies>().restart();
  frames(10);
  w().prefs().set(keys::kDeadZone, keys::kFlagOn);
  frames(45);
  check("defeat", true);
  EXPECT_EQ(checked_, 15);
}

// The suffix names the shape in the test's name, as in 540x960.
INSTANTIATE_TEST_SUITE_P(Shapes, Layout, ::testing::ValuesIn(kShapes), [](const auto& info) {
  return std::to_string(info.param.w) + "x" + std::to_string(info.param.h);
});

// The checker itself: a small list with each fault once.
TEST(LayoutCheck, FindsOverlapsBannersTouchControlsAndTextThatDoesNotFit) {
  UiList ui;
  ui.screenW = 1280, ui.screenH = 720;
  auto label = [](std::string t, Rect r, float px = 20) {
    UiItem it;
    it.kind = UiItem::Kind::Label;
    it.text = std::move(t);
    it.rect = r;
    it.fontPx = px;
    it.color = {1, 1, 1, 1};
    return it;
  };
  // A and B share 50 by 20 px. The long text wraps to six lines in 80 px, needing 138 px of height
  // in a 30 px box. TOP and STICK each lie under one of the things passed to faults() besides the
  // list.
  ui.items = {label("A", {10, 300, 100, 30}), label("B", {60, 310, 100, 30}),
              label("a very long text that cannot fit", {400, 300, 80, 30}), label("TOP", {700, 10, 100, 30}),
              label("STICK", {150, 540, 90, 30})};
  AdOverlayItem top;
  top.position = AdPosition::TopRight;
  top.width = 320, top.height = 50;
  auto f = faults(ui, {top}, true);
  // Captures f by reference, so after f is assigned again below the same helper counts the new
  // list. A match must be at the start of the line.
  auto has = [&](const std::string& what) {
    return std::count_if(f.begin(), f.end(), [&](const std::string& s) { return s.rfind(what, 0) == 0; });
  };
  EXPECT_EQ(has("overlap"), 1);
  EXPECT_EQ(has("text does not fit"), 1);
  EXPECT_EQ(has("under a banner"), 1);
  EXPECT_EQ(has("under a touch control"), 1);
  // An opaque full-screen backdrop hides what is under it.
  UiItem back;
  back.kind = UiItem::Kind::Panel;
  back.rect = {0, 0, 1280, 720};
  back.color = {0, 0, 0, 0.9f};
  // Index 2 puts the backdrop above A and B but below the other three. With no banner and no touch
  // controls, only the long text is left at fault.
  ui.items.insert(ui.items.begin() + 2, back);
  f = faults(ui, {}, false);
  EXPECT_EQ(has("overlap"), 0);
  EXPECT_EQ(f.size(), 1u) << "the long text on top still counts";
}

}  // namespace
}  // namespace tz
