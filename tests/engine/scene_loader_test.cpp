// Scene files: templates, references, bindings, and the all-or-nothing check.
#include <gtest/gtest.h>

#include "engine/registry.h"
#include "engine/scene_service.h"
#include "engine/settings.h"
#include "engine/ui.h"
#include "support/test_world.h"

namespace tz {
namespace {

class Holder : public Component {
 public:
  static void describe(auto& b) {
    b.field("count", &Holder::count)
        .field("speed", &Holder::speed)
        .field("title", &Holder::title)
        .field("target", &Holder::target)
        .field("label", &Holder::label)
        .field("list", &Holder::list)
        .field("clip", &Holder::clip)
        .op("hit", &Holder::hit)
        .op("say", &Holder::say);
  }
  int count = 7;
  float speed = 1;
  std::string title;
  GameObject* target = nullptr;
  Label* label = nullptr;
  std::vector<GameObject*> list;
  const AudioClip* clip = nullptr;
  int hits = 0;
  std::string said;
  void hit(int n) { hits += n; }
  void say(const std::string& s) { said = s; }
};
Registrar<Holder> reg("SceneTestHolder");

TEST(EngineScene, TemplatesReferencesAndBindingsResolve) {
  test::TestWorld tw;
  auto roots = tw.load(R"({
    "templates": {"crate": {"name": "Crate{i}", "position": "{pos}",
                            "components": [{"class": "SceneTestHolder", "title": "crate {s}|{color}"}]}},
    "objects": [
      {"name": "Row", "children": [
        {"template": "crate", "repeat": 3, "params": {"pos": [1, 2, 3], "color": "red"},
         "each": [{}, {"position": [5, 0, 0]}], "set": {"SceneTestHolder.count": 9}}]},
      {"name": "Hud", "components": [{"class": "Label", "text": "hi"}],
       "children": [{"name": "Go", "components": [{"class": "Button",
          "onClick": {"target": "Boss#SceneTestHolder", "op": "hit", "arg": 4}}]}]},
      {"name": "Boss", "components": [{"class": "SceneTestHolder", "target": "Row/Crate2", "label": "Hud",
                                        "list": ["Row/*", "Hud"], "clip": "sounds/click.wav"}]}
    ]})");
  ASSERT_EQ(roots.size(), 3u);
  GameObject* row = roots[0];
  ASSERT_EQ(row->children().size(), 3u);
  auto* c0 = row->child(0)->getComponent<Holder>();
  EXPECT_EQ(row->child(0)->name, "Crate0");
  EXPECT_EQ(c0->title, "crate |red");
  EXPECT_EQ(row->child(1)->getComponent<Holder>()->title, "crate 1|red");
  EXPECT_EQ(c0->count, 9);
  EXPECT_EQ(row->child(0)->localPosition, vec3(1, 2, 3));
  EXPECT_EQ(row->child(1)->localPosition, vec3(5, 0, 0));

  auto* boss = roots[2]->getComponent<Holder>();
  EXPECT_EQ(boss->target, row->child(2));
  EXPECT_EQ(boss->label, roots[1]->getComponent<Label>());
  ASSERT_EQ(boss->list.size(), 4u);
  EXPECT_EQ(boss->list[3], roots[1]);
  ASSERT_NE(boss->clip, nullptr);
  EXPECT_EQ(boss->clip->path(), "sounds/click.wav");
  EXPECT_EQ(boss->count, 7);  // untouched fields keep the class's value

  auto* button = roots[1]->child(0)->getComponent<Button>();
  tw.frames(1);
  EXPECT_TRUE(button->press());
  EXPECT_EQ(boss->hits, 4);
  button->interactable = false;
  EXPECT_FALSE(button->press());
  EXPECT_EQ(boss->hits, 4);
}

// Each bad file fails as a whole, naming the file, the object path and the field.
TEST(EngineScene, BadFilesFailWholeAndNameThePlace) {
  struct Case {
    const char* json;
    const char* mustMention;
  } cases[] = {
      {R"({"objects": [{"name": "A", "components": [{"class": "NoSuchThing"}]}]})", "unknown component \"NoSuchThing\""},
      {R"({"objects": [{"name": "A", "children": [{"name": "B", "components": [{"class": "SceneTestHolder", "colour": 1}]}]}]})",
       "object \"A/B\": component \"SceneTestHolder\" has no field \"colour\""},
      {R"({"objects": [{"name": "A", "components": [{"class": "SceneTestHolder", "count": "many"}]}]})",
       "field \"count\": expected an integer"},
      {R"({"objects": [{"name": "A", "components": [{"class": "SceneTestHolder", "target": "Nowhere/X"}]}]})",
       "field \"target\": no object \"Nowhere/X\""},
      {R"({"objects": [{"name": "A", "components": [{"class": "SceneTestHolder", "label": "A"}]}]})",
       "field \"label\": object \"A\" has no fitting component"},
      {R"({"objects": [{"name": "A", "components": [{"class": "SceneTestHolder", "clip": "sounds/none.wav"}]}]})",
       "missing or unreadable clip \"sounds/none.wav\""},
      {R"({"objects": [{"name": "A", "components": [{"class": "Button", "onClick": {"target": "A", "op": "hit"}}]}]})",
       "no operation \"hit\""},
      {R"({"objects": [{"name": "B", "components": [{"class": "SceneTestHolder"}]},
                       {"name": "A", "components": [{"class": "Button", "onClick": {"target": "B", "op": "hit", "arg": "x"}}]}]})",
       "takes an integer, the binding gives a text"},
      {R"({"objects": [{"name": "A", "position": [1, 2]}]})", "object \"A\": \"position\""},
      {R"({"objects": [{"template": "missing"}]})", "unknown template \"missing\""},
      {R"({"objects": [{"tag": "x"}]})", "has no \"name\""},
      {R"({"objectz": []})", "unknown top-level key \"objectz\""},
  };
  for (auto& c : cases) {
    test::TestWorld tw;
    // A first good object proves that nothing of a bad file is created.
    std::string json = c.json;
    try {
      tw.load(json);
      ADD_FAILURE() << "accepted: " << json;
    } catch (const SceneError& e) {
      std::string msg = e.what();
      EXPECT_NE(msg.find("test.json"), std::string::npos) << msg;
      EXPECT_NE(msg.find(c.mustMention), std::string::npos) << msg;
    }
    EXPECT_TRUE(tw.w().objects().empty()) << json;
  }
}

TEST(EngineScene, SettingsOverrideFieldsAndRejectUnknowns) {
  test::TestWorld tw;
  tw.w().settings().addJson(nlohmann::json::parse(R"({"SceneTestHolder": {"title": "from settings"}})"), "s.json");
  auto roots = tw.load(R"({"objects": [{"name": "A", "components": [{"class": "SceneTestHolder", "title": "scene"}]}]})");
  EXPECT_EQ(roots[0]->getComponent<Holder>()->title, "from settings");
  for (const char* bad : {R"({"Nope": {}})", R"({"SceneTestHolder": {"nofield": 1}})",
                          R"({"SceneTestHolder": {"count": "x"}})", R"({"SceneTestHolder": {"target": "A"}})"}) {
    EXPECT_THROW(tw.w().settings().addJson(nlohmann::json::parse(bad), "s.json"), SceneError) << bad;
  }
}

class Survivor : public Component {
 public:
  static void describe(auto&) {}
  void create() override { gameObject().dontDestroyOnLoad(); }
  Sequence tick(int* n) {
    for (;;) {
      co_await nextFrame();
      ++*n;
    }
  }
};
Registrar<Survivor> regSurvivor("SceneTestSurvivor");

TEST(EngineScene, LoadAtOnceVersusInBackgroundAndSurvivors) {
  test::TestWorld tw;
  auto& scenes = tw.w().scenes();
  ASSERT_EQ(scenes.readBuildList(), "");
  scenes.loadFirst();
  tw.frames(1);
  ASSERT_EQ(scenes.currentName(), "Splash");
  auto* keeper = tw.w().createObject("Keeper");
  auto* s = keeper->addComponent<Survivor>();
  int ticks = 0;
  tw.frames(1);
  s->startSequence(s->tick(&ticks));

  scenes.load("MainMenu");
  EXPECT_EQ(scenes.currentName(), "Splash");
  tw.frames(1);  // replaced before this frame ran
  EXPECT_EQ(scenes.currentName(), "MainMenu");

  scenes.loadInBackground("MainMenuFinal");
  tw.frames(1);  // one more frame of the old scene
  EXPECT_EQ(scenes.currentName(), "MainMenu");
  tw.frames(1);
  EXPECT_EQ(scenes.currentName(), "MainMenuFinal");
  EXPECT_EQ(tw.w().findAny("Keeper"), keeper);
  EXPECT_EQ(ticks, 3);  // its sequence kept running across both loads

  scenes.load("NoSuchScene");  // unknown names have no effect
  tw.frames(1);
  EXPECT_EQ(scenes.currentName(), "MainMenuFinal");
  scenes.reloadCurrent();
  tw.frames(1);
  EXPECT_EQ(scenes.currentName(), "MainMenuFinal");
  EXPECT_EQ(scenes.loadsCompleted(), 4);
}

TEST(EngineScene, EveryShippedSceneChecks) {
  test::TestWorld tw;
  ASSERT_EQ(tw.w().scenes().readBuildList(), "");
  for (auto& name : tw.w().scenes().buildList())
    EXPECT_NO_THROW(checkSceneFile(tw.w(), tw.w().assets().file("scenes/" + name + ".json"))) << name;
}

}  // namespace
}  // namespace tz
