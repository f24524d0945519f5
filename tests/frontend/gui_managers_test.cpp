// Main menu rules on a small menu (three level buttons), vehicle and skin choice, labels.
#include "frontend/gui_managers.h"

#include <gtest/gtest.h>

#include <set>

#include "engine/prefs.h"
#include "engine/render.h"
#include "engine/scene_service.h"
#include "engine/ui.h"
#include "frontend/car_selection.h"
#include "frontend/change_texture.h"
#include "frontend/status_labels.h"
#include "support/test_world.h"

namespace tz {
namespace {

// Only Main starts shown among the four panels. The buttons start disabled and the locks start
// visible, so any unlocked level a test sees is the manager's own work.
const char* kMenu = R"({"objects": [
  {"name": "Menu", "components": [{"class": "GuiManagers",
     "Guipanels": ["Main", "Level", "Exit", "Loading"], "Sound_On": "On", "Sound_Off": "Off",
     "levelsPanel": "Level/Buttons", "levelLockedPanel": "Level/Locks", "rateUrl": "https://store.example/tz"}]},
  {"name": "Main"}, {"name": "Exit", "active": false}, {"name": "Loading", "active": false},
  {"name": "Level", "active": false, "children": [
    {"name": "Buttons", "children": [
      {"name": "B0", "components": [{"class": "Button", "interactable": false}]},
      {"name": "B1", "components": [{"class": "Button", "interactable": false}]},
      {"name": "B2", "components": [{"class": "Button", "interactable": false}]}]},
    {"name": "Locks", "children": [{"name": "L0"}, {"name": "L1"}, {"name": "L2"}]}]},
  {"name": "On"}, {"name": "Off", "active": false}]})";

// Loads the small menu and runs one frame, so the manager has already applied the stored settings
// when a test gets hold of it.
struct Menu {
  test::TestWorld tw;
  GuiManagers* gm = nullptr;
  explicit Menu(uint64_t seed = 1, int levels0 = 0, bool store = false) : tw(seed) {
    // Written before the load because the menu reads it while starting. Without store the key
    // stays missing, which is a different case from a stored 0.
    if (store) tw.prefs.setInt("levels0", levels0);
    tw.load(kMenu);
    tw.frames(1);
    gm = tw.w().findComponent<GuiManagers>();
  }
  GameObject* o(const char* name) { return tw.w().findAny(name); }
  bool on(const char* name) { return o(name)->activeSelf(); }
  // One digit for each panel in the order Main, Level, Exit, Loading, so "0100" means that only
  // Level is shown.
  std::string panels() {
    std::string s;
    for (const char* n : {"Main", "Level", "Exit", "Loading"}) s += on(n) ? '1' : '0';
    return s;
  }
  // Counts the enabled buttons and also checks that as many lock overlays are hidden. Both are
  // read from the objects' own flags, so it works while the Level panel itself is inactive.
  int unlocked() {
    int n = 0;
    for (const char* b : {"B0", "B1", "B2"}) n += o(b)->getComponent<Button>()->interactable;
    int hidden = 0;
    for (const char* l : {"L0", "L1", "L2"}) hidden += !on(l);
    EXPECT_EQ(n, hidden) << "buttons and overlays disagree";
    return n;
  }
};

TEST(FrontendMenu, UnlockingStopsAtTheButtonsThereAre) {
  struct Case {
    bool store;
    int levels0;
    int unlocked;
  } cases[] = {{false, 0, 1}, {true, 0, 1},          {true, 1, 2},  {true, 2, 3},
               {true, 3, 3},  {true, 2147483647, 3}, {true, -1, 0}, {true, -2147483647 - 1, 0}};
  for (auto c : cases) {
    Menu m(1, c.levels0, c.store);
    EXPECT_EQ(m.unlocked(), c.unlocked) << "levels0 " << c.levels0;
    EXPECT_EQ(m.panels(), "1000");
  }
}

TEST(FrontendMenu, EnemyCountsByLevelStayInTheirRanges) {
  struct Range {
    int lvl, lo, hi;
  } ranges[] = {{1, 0, 0},   {16, 15, 15}, {17, 5, 9},  {30, 5, 9},
                {31, 8, 14}, {0, 8, 14},   {-1, 8, 14}, {2000, 8, 14}};
  for (auto r : ranges) {
    std::set<int> seen;
    for (uint64_t seed = 1; seed <= 150; ++seed) {
      Menu m(seed);
      m.gm->lvlSelection(r.lvl);
      int a = m.tw.prefs.getInt("enemycounterzs");
      ASSERT_GE(a, r.lo) << "level " << r.lvl;
      ASSERT_LE(a, r.hi) << "level " << r.lvl;
      ASSERT_EQ(m.tw.prefs.getInt("enemycounterz"), a + 1);
      if (r.lvl > 16 || r.lvl < 1) {
        ASSERT_EQ(m.gm->enemiesRemain, a);
      }
      EXPECT_EQ(GuiManagers::lvlNumber, r.lvl);
      seen.insert(a);
    }
    // Uniform draws over 150 seeds reach both ends of the range.
    EXPECT_EQ(*seen.begin(), r.lo) << "level " << r.lvl;
    EXPECT_EQ(*seen.rbegin(), r.hi) << "level " << r.lvl;
  }
}

TEST(FrontendMenu, LevelPressShowsLoadingAndTimesTheAdAndTheLoad) {
  Menu m;
  m.gm->guiButtons("Play");
  ASSERT_EQ(m.panels(), "0100");
  ASSERT_EQ(m.tw.w().scenes().readBuildList(), "");
  m.gm->lvlSelection(3);
  EXPECT_EQ(m.panels(), "0001");
  EXPECT_EQ(m.tw.w().runningSequences(), 2u);
  m.tw.frames(25);
  EXPECT_EQ(m.tw.w().runningSequences(), 2u);
  m.tw.frames(1);  // the 26th frame ends the ad wait
  EXPECT_EQ(m.tw.w().runningSequences(), 1u);
  m.tw.frames(74);
  EXPECT_FALSE(m.tw.w().scenes().pending());
  m.tw.frames(1);  // the 101st frame asks for the level
  EXPECT_TRUE(m.tw.w().scenes().pending());
  EXPECT_EQ(m.tw.w().runningSequences(), 0u);
}

TEST(FrontendMenu, BackKeyMovesOnlyBetweenMainAndExit) {
  Menu m;
  auto back = [&] {
    m.tw.input.pressBack();
    m.tw.frames(1);
  };
  back();
  EXPECT_EQ(m.panels(), "0010");
  back();
  EXPECT_EQ(m.panels(), "1000");
  m.gm->guiButtons("Play");
  back();
  EXPECT_EQ(m.panels(), "0100");
  m.gm->lvlSelection(2);
  back();
  EXPECT_EQ(m.panels(), "0001");
}

TEST(FrontendMenu, SoundRulesAndHandlers) {
  struct Case {
    int stored;
    bool paused;
    bool onShown;
  } cases[] = {{0, false, true}, {1, false, true}, {2, true, false}, {3, false, true}, {7, false, true}};
  for (auto c : cases) {
    test::TestWorld tw;
    tw.prefs.setInt("Sound", c.stored);
    tw.load(kMenu);
    tw.frames(2);
    EXPECT_EQ(tw.audio.paused(), c.paused) << c.stored;
    EXPECT_EQ(tw.w().findAny("On")->activeSelf(), c.onShown) << c.stored;
    EXPECT_EQ(tw.w().findAny("Off")->activeSelf(), !c.onShown) << c.stored;
  }
  Menu m;
  m.gm->soundOn();
  EXPECT_TRUE(m.tw.audio.paused());
  EXPECT_EQ(m.tw.prefs.getInt("Sound"), 2);
  EXPECT_FALSE(m.on("On"));
  m.tw.frames(3);
  EXPECT_TRUE(m.tw.audio.paused());
  m.gm->soundOff();
  m.tw.frames(1);
  EXPECT_FALSE(m.tw.audio.paused());
  EXPECT_EQ(m.tw.prefs.getInt("Sound"), 3);
  EXPECT_TRUE(m.on("On"));
}

// A stored nxtcalled of 10 opens the menu on Level instead of Main. The key is set back to 0 in
// the same step, so the request is used up, and carselectednow is cleared with it.
TEST(FrontendMenu, NextCalledOpensLevelSelectionOnce) {
  test::TestWorld tw;
  tw.prefs.setInt("nxtcalled", 10);
  tw.prefs.setInt("carselectednow", 7);
  tw.load(kMenu);
  tw.frames(1);
  EXPECT_TRUE(tw.w().findAny("Level")->activeSelf());
  EXPECT_FALSE(tw.w().findAny("Main")->activeSelf());
  EXPECT_EQ(tw.prefs.getInt("nxtcalled"), 0);
  EXPECT_EQ(tw.prefs.getInt("carselectednow"), 0);
  EXPECT_TRUE(tw.prefs.hasKey("chechstatus"));
}

TEST(FrontendMenu, RateOpensOnlyWebAddresses) {
  struct Case {
    const char* url;
    bool opens;
  } cases[] = {{"https://store.example/tz", true}, {"http://store.example/tz", true}, {"", false},
               {"file:///etc/passwd", false},      {"javascript:alert(1)", false},    {"HTTPS://x", false}};
  for (auto c : cases) {
    Menu m;
    m.gm->rateUrl = c.url;
    m.gm->openLinks("Rate");
    m.gm->openLinks("Gif1");
    m.gm->openLinks("Gif2");
    EXPECT_EQ(m.tw.app.openedUrls().size(), c.opens ? 1u : 0u) << c.url;
  }
}

// Vehicle selection.

TEST(FrontendCars, StepsWrapAndSelectionRecordsTheShownSlot) {
  test::TestWorld tw;
  tw.load(R"({"objects": [
    {"name": "Sel", "components": [{"class": "CarSelectionManager", "pos": ["Slots/*"]}]},
    {"name": "Slots", "children": [{"name": "Blue", "active": false}, {"name": "White"},
                                   {"name": "Red", "active": false}]}]})");
  tw.frames(1);
  auto* s = tw.w().findComponent<CarSelectionManager>();
  s->previousV();
  EXPECT_EQ(s->posInt, 9);
  EXPECT_TRUE(s->oneTime);
  s->nextV();
  EXPECT_EQ(s->posInt, 0);
  for (int i = 0; i < 9; ++i) s->nextV();
  EXPECT_EQ(s->posInt, 9);
  s->nextV();
  EXPECT_EQ(s->posInt, 0);

  ASSERT_EQ(tw.w().scenes().readBuildList(), "");
  s->carSelectionBtn();
  EXPECT_EQ(tw.prefs.getInt("car"), 3);
  EXPECT_TRUE(CarSelectionManager::whitecar);
  EXPECT_FALSE(CarSelectionManager::bluecar || CarSelectionManager::redcar);
  EXPECT_TRUE(CarSelectionManager::upToLevelSelection);
  tw.frames(1);
  EXPECT_EQ(tw.w().scenes().currentName(), "MainMenu");  // at once
}

TEST(FrontendCars, SelectionWithNoSlotShownStillLeaves) {
  test::TestWorld tw;
  tw.load(R"({"objects": [
    {"name": "Sel", "components": [{"class": "CarSelectionManager", "pos": ["Slots/*"]}]},
    {"name": "Slots", "children": [{"name": "Blue", "active": false}, {"name": "White", "active": false},
                                   {"name": "Red", "active": false}]}]})");
  tw.prefs.setInt("car", 4);
  CarSelectionManager::bluecar = true;
  tw.frames(1);
  ASSERT_EQ(tw.w().scenes().readBuildList(), "");
  tw.w().findComponent<CarSelectionManager>()->carSelectionBtn();
  EXPECT_EQ(tw.prefs.getInt("car"), 4);
  EXPECT_TRUE(CarSelectionManager::bluecar);
  tw.frames(1);
  EXPECT_EQ(tw.w().scenes().currentName(), "MainMenu");
}

TEST(FrontendCars, CarouselShowsOneSlotAndStepsTheManager) {
  test::TestWorld tw;
  tw.load(R"({"objects": [
    {"name": "Sel", "components": [{"class": "CarSelectionManager", "pos": ["Slots/*"]}]},
    {"name": "Arrows", "components": [{"class": "CarCarousel", "slots": ["Slots/*"], "manager": "Sel"}]},
    {"name": "Slots", "children": [{"name": "Blue"}, {"name": "White", "active": false},
                                   {"name": "Red", "active": false}]}]})");
  tw.frames(1);
  auto* c = tw.w().findComponent<CarCarousel>();
  c->previous();
  EXPECT_TRUE(tw.w().findAny("Red")->activeSelf());
  EXPECT_FALSE(tw.w().findAny("Blue")->activeSelf());
  EXPECT_EQ(tw.w().findComponent<CarSelectionManager>()->posInt, 9);
  c->next();
  c->next();
  EXPECT_TRUE(tw.w().findAny("White")->activeSelf());
  EXPECT_EQ(tw.w().findComponent<CarSelectionManager>()->posInt, 1);
}

TEST(FrontendCars, SoundSettingOnOpening) {
  for (auto [stored, paused] : {std::pair{2, true}, {3, false}}) {
    test::TestWorld tw;
    tw.prefs.setInt("Sound", stored);
    // Starts from the opposite state, so the check passes only if opening the screen really sets
    // it.
    tw.audio.setPaused(!paused);
    tw.load(R"({"objects": [{"name": "Sel", "components": [{"class": "CarSelectionManager"}]}]})");
    tw.frames(1);
    EXPECT_EQ(tw.audio.paused(), paused) << stored;
  }
}

TEST(FrontendCars, PlacementOnTheMarkerAndTheFirstTenSpawnPoints) {
  std::string spots;
  for (int i = 0; i < 12; ++i)
    spots += std::string(i ? "," : "") + R"({"name": "P)" + std::to_string(i) + R"(", "position": [)" +
             std::to_string(i) + ", 0, 5], \"rotation\": [0, " + std::to_string(i * 10) + ", 0]}";
  std::vector<int> hits(12, 0);
  for (uint64_t seed = 1; seed <= 300; ++seed) {
    test::TestWorld tw(seed);
    tw.w().clock().setTimeScale(0);
    tw.load(R"({"objects": [
      {"name": "Marker", "tag": "carPos", "position": [3, 1, 2], "rotation": [0, 90, 0]},
      {"name": "Car", "components": [{"class": "carpositions"}]},
      {"name": "Player"},
      {"name": "Spawns", "children": [)" +
            spots + R"(]},
      {"name": "Placer", "components": [{"class": "playerpositions", "posi": ["Spawns/*"], "playertrue": "Player"}]}
    ]})");
    tw.frames(1);
    if (seed == 1) {
      GameObject* car = tw.w().find("Car");
      EXPECT_NEAR(glm::distance(car->position(), vec3(3, 1, 2)), 0, 1e-5);
      EXPECT_NEAR(car->eulerAngles().y, 90, 1e-3);
      EXPECT_EQ(tw.w().clock().timeScale(), 1);
    }
    int x = static_cast<int>(std::lround(tw.w().find("Player")->position().x));
    ASSERT_EQ(x, tw.w().findComponent<playerpositions>()->randPosi);
    ++hits[static_cast<size_t>(x)];
  }
  for (int i = 0; i < 10; ++i) EXPECT_GT(hits[static_cast<size_t>(i)], 10) << i;
  EXPECT_EQ(hits[10] + hits[11], 0);
}

// Nothing carries the carPos tag and the spawn list is empty, so neither component has a place to
// go and both objects stay exactly where they were.
TEST(FrontendCars, PlacementWithoutTargetsLeavesObjectsInPlace) {
  test::TestWorld tw;
  tw.load(R"({"objects": [
    {"name": "Car", "position": [1, 2, 3], "components": [{"class": "carpositions"}]},
    {"name": "Player", "position": [4, 5, 6]},
    {"name": "Placer", "components": [{"class": "playerpositions", "posi": [], "playertrue": "Player"}]}]})");
  tw.frames(1);
  EXPECT_EQ(tw.w().find("Car")->position(), vec3(1, 2, 3));
  EXPECT_EQ(tw.w().find("Player")->position(), vec3(4, 5, 6));
}

// Skins.

std::string textureList(const char* pattern, int n) {
  // Gives n quoted, comma-separated paths without the surrounding brackets. The pattern must take
  // exactly one int, and a path longer than 63 characters would be cut by the buffer.
  std::string s;
  char buf[64];
  for (int i = 0; i < n; ++i) {
    std::snprintf(buf, sizeof buf, pattern, i);
    s += std::string(i ? "," : "") + "\"" + buf + "\"";
  }
  return s;
}

// Two pairs of renderers, each pair sharing one material. Car and Twin show whether a change stays
// on one renderer; Figure and Figure2 show whether it reaches the shared material. No frame is run
// here, so a test can still set the store first.
struct Skins {
  test::TestWorld tw;
  MeshRenderer *car = nullptr, *twin = nullptr, *painted = nullptr, *painted2 = nullptr;
  changetextureColor* color = nullptr;
  Skins() {
    tw.load(R"({"materials": {"skin": {"texture": "textures/skin_05.png"}, "paint": {}},
      "objects": [
      {"name": "Car", "components": [{"class": "MeshRenderer", "material": "skin"},
         {"class": "changetexture", "m_MainTexture": [)" +
            textureList("textures/skin_%02d.png", 20) + R"(]}]},
      {"name": "Twin", "components": [{"class": "MeshRenderer", "material": "skin"}]},
      {"name": "Figure", "components": [{"class": "MeshRenderer", "material": "paint"},
         {"class": "changetextureColor", "m_MainTexture": [)" +
            textureList("textures/color_%d.png", 10) + R"(]}]},
      {"name": "Figure2", "components": [{"class": "MeshRenderer", "material": "paint"}]}]})");
    car = tw.w().find("Car")->getComponent<MeshRenderer>();
    twin = tw.w().find("Twin")->getComponent<MeshRenderer>();
    painted = tw.w().find("Figure")->getComponent<MeshRenderer>();
    painted2 = tw.w().find("Figure2")->getComponent<MeshRenderer>();
    color = tw.w().findComponent<changetextureColor>();
  }
  std::string carSkin() {
    const Texture* t = car->drawnMaterial().mainTexture();
    return t ? t->path() : "";
  }
  // Reads Figure2, which has no colour component of its own, so a colour seen here came through
  // the shared material.
  std::string paint() {
    const Texture* t = painted2->drawnMaterial().mainTexture();
    return t ? t->path() : "";
  }
};

TEST(FrontendSkins, OutsideTheTwoScenesTheSkinStays) {
  Skins s;
  s.tw.prefs.setInt("carselected", 3);
  s.tw.prefs.setInt("carselectednow", 4);
  s.tw.frames(2);
  EXPECT_EQ(s.carSkin(), "textures/skin_05.png");
  // The operations write the renderer's own copy; a renderer sharing the material keeps it.
  s.tw.w().findComponent<changetexture>()->fourteen();
  EXPECT_EQ(s.carSkin(), "textures/skin_13.png");
  EXPECT_EQ(s.twin->drawnMaterial().mainTexture()->path(), "textures/skin_05.png");
}

TEST(FrontendSkins, LevelColourPicksEveryTenthAndLeavesOthersAlone) {
  struct Case {
    int level;
    const char* shown;  // "" : unchanged
  } cases[] = {{1, "textures/color_0.png"},
               {10, "textures/color_9.png"},
               {11, "textures/color_0.png"},
               {25, "textures/color_4.png"},
               {2000, "textures/color_9.png"},
               {2001, ""},
               {0, ""},
               {-5, ""}};
  for (auto c : cases) {
    test::TestWorld tw;
    GuiManagers::lvlNumber = c.level;
    tw.load(R"({"materials": {"paint": {}}, "objects": [
      {"name": "Figure", "components": [{"class": "MeshRenderer", "material": "paint"},
         {"class": "changetextureColor", "m_MainTexture": [)" +
            textureList("textures/color_%d.png", 10) + R"(]}]},
      {"name": "Other", "components": [{"class": "MeshRenderer", "material": "paint"}]}]})");
    tw.frames(1);
    const Texture* t = tw.w().find("Other")->getComponent<MeshRenderer>()->drawnMaterial().mainTexture();
    EXPECT_EQ(t ? t->path() : "", c.shown) << "level " << c.level;
  }
}

TEST(FrontendSkins, ColourChainStepsEveryThreeGameSeconds) {
  Skins s;
  s.tw.frames(1);
  s.color->one();
  EXPECT_EQ(s.paint(), "textures/color_0.png");
  // Turns seconds into frames at 60 a second; rounding keeps a product just below a whole number
  // from losing a frame.
  auto after = [&](double seconds) {
    s.tw.frames(static_cast<int>(std::lround(seconds * 60)));
    return s.paint();
  };
  // Each look falls 0.1 s to one side of a colour change, so small errors in the summed frame
  // times cannot tip it. After 2.9 + 0.2 = 3.1 s one step is done, after 27.1 s nine.
  EXPECT_EQ(after(2.9), "textures/color_0.png");
  EXPECT_EQ(after(0.2), "textures/color_1.png");
  EXPECT_EQ(after(24), "textures/color_9.png");  // 27.1 s
  EXPECT_EQ(after(3), "textures/color_0.png");   // 30.1 s
  s.tw.w().clock().setTimeScale(0);
  EXPECT_EQ(after(10), "textures/color_0.png");  // game time stands still
  s.tw.w().clock().setTimeScale(1);
  // The 10 s with time stopped do not count: the chain is at 33.1 s, one step past its return to
  // the first colour.
  EXPECT_EQ(after(3), "textures/color_1.png");
}

// Labels.

TEST(FrontendLabels, CashAndScoreFollowTheStoreNextFrame) {
  test::TestWorld tw;
  tw.load(R"({"objects": [
    {"name": "Cash", "components": [{"class": "Label"}, {"class": "totalCash", "cashtotal": "."}]},
    {"name": "Score", "components": [{"class": "Label"}, {"class": "ACHI", "achii": "."}]}]})");
  tw.frames(1);
  auto text = [&](const char* n) { return tw.w().find(n)->getComponent<Label>()->text; };
  // Keys that were never stored show as 0.
  EXPECT_EQ(text("Cash"), "CASH :0");
  EXPECT_EQ(text("Score"), "0");
  tw.prefs.setInt("totalCash", 250);
  tw.prefs.setInt("Completedscore", 5);
  tw.frames(1);
  EXPECT_EQ(text("Cash"), "CASH :250");
  EXPECT_EQ(text("Score"), "5");
  // A negative amount is shown as it is, not raised to 0.
  tw.prefs.setInt("totalCash", -7);
  tw.frames(1);
  EXPECT_EQ(text("Cash"), "CASH :-7");
}

}  // namespace
}  // namespace tz
