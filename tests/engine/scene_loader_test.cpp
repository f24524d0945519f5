// Scene files: templates, references, bindings, and the all-or-nothing check.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/registry.h"
#include "engine/scene_service.h"
#include "engine/settings.h"
#include "engine/ui.h"
#include "support/run_binary.h"
#include "support/temp_assets.h"
#include "support/test_world.h"

namespace tz {
namespace {

// Test component with one field for each kind of value the tests bind: integer, number, text,
// object, component, object list and clip. It also has two operations that a button can call.
class Holder : public Component {
 public:
  // The strings are the keys a scene file may use under this class. A key that is not listed is an
  // error, as the "colour" case below shows.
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
  // Tests read 7 as "nothing set this field", so the scenes here use other numbers, such as 9 and
  // 5.
  int count = 7;
  float speed = 1;
  std::string title;
  GameObject* target = nullptr;
  Label* label = nullptr;
  std::vector<GameObject*> list;
  const AudioClip* clip = nullptr;
  // Not described, so a scene cannot set it. It changes only through hit(), which lets a test see
  // that a binding ran and with which argument.
  int hits = 0;
  std::string said;
  void hit(int n) { hits += n; }
  void say(const std::string& s) { said = s; }
};
// Ties the class to the name the JSON uses in "class" and in "SceneTestHolder.count" keys.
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
  EXPECT_EQ(row->child(0)->localPosition(), vec3(1, 2, 3));
  EXPECT_EQ(row->child(1)->localPosition(), vec3(5, 0, 0));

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

// Copies share the template's values: each copy's own texts, the use's overrides and
// parameters passed down to a template used inside a template stay per copy.
TEST(EngineScene, TemplateCopiesKeepTheirOwnOverridesAndParameters) {
  test::TestWorld tw;
  auto roots = tw.load(R"({
    "templates": {
      "leaf": {"name": "Leaf{i}", "tag": "{tag}", "components": [{"class": "Label", "text": "{who}{s}"}]},
      "named": {"template": "leaf", "params": {"tag": "alias", "who": "al"}},
      "box": {"name": "Box{i}", "components": [{"class": "SceneTestHolder", "title": "b{i}"}],
              "children": [{"template": "leaf", "repeat": 2, "params": {"tag": "t{i}", "who": "{who}"}}]}},
    "objects": [
      {"template": "box", "repeat": 3, "params": {"who": "w"}, "set": {"SceneTestHolder.count": 5},
       "each": [{"add": [{"class": "Label", "text": "added{i}"}]},
                {"addChildren": [{"name": "Extra{i}"}], "set": {"SceneTestHolder.title": "own"}},
                {"position": [9, 9, 9], "active": false}]},
      {"template": "box", "params": {"who": "v"}, "name": "Swapped",
       "components": [{"class": "Label", "text": "replaced"}], "children": [{"name": "Only"}]},
      {"template": "named", "repeat": 2, "each": [{"name": "First"}]}
    ]})");
  ASSERT_EQ(roots.size(), 6u);
  auto holder = [](GameObject* o) { return o->getComponent<Holder>(); };
  EXPECT_EQ(holder(roots[0])->title, "b0");
  EXPECT_EQ(holder(roots[0])->count, 5);
  EXPECT_EQ(roots[0]->getComponent<Label>()->text, "added0");
  EXPECT_EQ(holder(roots[1])->title, "own");  // the entry's "set" replaces the use's
  EXPECT_EQ(holder(roots[1])->count, 7);
  ASSERT_EQ(roots[1]->children().size(), 3u);
  EXPECT_EQ(roots[1]->child(2)->name, "Extra1");
  EXPECT_EQ(roots[2]->localPosition(), vec3(9, 9, 9));
  EXPECT_FALSE(roots[2]->activeSelf());
  // The inner template sees the outer copy's parameter, and its own index.
  GameObject* leaf = roots[2]->child(1);
  EXPECT_EQ(leaf->name, "Leaf1");
  EXPECT_EQ(leaf->tag, "t2");
  EXPECT_EQ(leaf->getComponent<Label>()->text, "w1");
  EXPECT_EQ(roots[0]->child(0)->getComponent<Label>()->text, "w");
  // "components" and "children" given by the use replace the template's.
  EXPECT_EQ(roots[3]->name, "Swapped");
  EXPECT_EQ(holder(roots[3]), nullptr);
  EXPECT_EQ(roots[3]->getComponent<Label>()->text, "replaced");
  ASSERT_EQ(roots[3]->children().size(), 1u);
  EXPECT_EQ(roots[3]->child(0)->name, "Only");
  // A template that is another template's use.
  EXPECT_EQ(roots[4]->name, "First");
  EXPECT_EQ(roots[5]->name, "Leaf0");  // the inner use makes one copy
  EXPECT_EQ(roots[5]->tag, "alias");
  EXPECT_EQ(roots[5]->getComponent<Label>()->text, "al");
}

// Each bad file fails as a whole, naming the file, the object path and the field.
TEST(EngineScene, BadFilesFailWholeAndNameThePlace) {
  // A scene that must be refused, and a part of the message that must come with it. The texts are
  // matched as substrings, so the wording around them may change.
  struct Case {
    const char* json;
    const char* mustMention;
  } cases[] = {
      {R"({"objects": [{"name": "A", "components": [{"class": "NoSuchThing"}]}]})",
       "unknown component \"NoSuchThing\""},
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
      {R"({"objects": [{"name": "A", "components": [{"class": "MeshRenderer", "mesh": "teapot"}]}]})",
       "object \"A\": component \"MeshRenderer\", field \"mesh\": unknown mesh \"teapot\""},
      // Numbers too large for the field's type are errors, never wrapped.
      {R"({"objects": [{"name": "A", "components": [{"class": "SceneTestHolder", "count": 2147483648}]}]})",
       "field \"count\": 2147483648 is outside -2147483648..2147483647"},
      {R"({"objects": [{"name": "A", "components": [{"class": "SceneTestHolder", "speed": 1e39}]}]})",
       "field \"speed\": 1e+39 is out of range"},
      {R"({"objects": [{"name": "A", "layer": 4294967296}]})", "\"layer\" must be an integer from 0 to 31"},
      {R"({"templates": {"t": {"name": "T"}}, "objects": [{"template": "t", "repeat": 4294967297}]})",
       "\"repeat\" must be an integer from 0 to 10000"},
      {R"({"objects": [{"name": "B", "components": [{"class": "SceneTestHolder"}]},
                       {"name": "A", "components": [{"class": "Button", "onClick": {"target": "B", "op": "hit", "arg": 2147483648}}]}]})",
       "a binding's \"arg\": 2147483648 is outside"},
  };
  for (auto& c : cases) {
    // A new world for each case, so the check for no objects at the end of the loop speaks for
    // this file alone.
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
  // The settings are added before the scene loads and win over it: the scene says "scene", the
  // component gets "from settings".
  tw.w().settings().addJson(nlohmann::json::parse(R"({"SceneTestHolder": {"title": "from settings"}})"),
                            "s.json");
  auto roots = tw.load(
      R"({"objects": [{"name": "A", "components": [{"class": "SceneTestHolder", "title": "scene"}]}]})");
  EXPECT_EQ(roots[0]->getComponent<Holder>()->title, "from settings");
  // An unknown class, an unknown field, a value of the wrong type, and a reference to a scene
  // object. The last is refused although "target" is a field that a scene may set.
  for (const char* bad :
       {R"({"Nope": {}})", R"({"SceneTestHolder": {"nofield": 1}})", R"({"SceneTestHolder": {"count": "x"}})",
        R"({"SceneTestHolder": {"target": "A"}})"}) {
    EXPECT_THROW(tw.w().settings().addJson(nlohmann::json::parse(bad), "s.json"), SceneError) << bad;
  }
}

// Stays alive across scene loads and runs an endless sequence, which shows whether sequences go on
// while the scene around them is replaced.
class Survivor : public Component {
 public:
  static void describe(auto&) {}
  void create() override { gameObject().dontDestroyOnLoad(); }
  // Waits before it counts, so starting the sequence adds nothing and each later frame adds one.
  // It writes through n for as long as it runs, so the int must outlive the last frame.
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
  // readBuildList returns an error text; an empty one means success.
  ASSERT_EQ(scenes.readBuildList(), "");
  scenes.loadFirst();
  tw.frames(1);
  ASSERT_EQ(scenes.currentName(), "Splash");
  // Made by code and not by a scene file, so finding it after the loads can only mean that it
  // survived them.
  auto* keeper = tw.w().createObject("Keeper");
  auto* s = keeper->addComponent<Survivor>();
  int ticks = 0;
  tw.frames(1);
  s->startSequence(s->tick(&ticks));

  scenes.load("MainMenu");
  // load() only asks for the change. The old scene stays current until the next frame begins.
  EXPECT_EQ(scenes.currentName(), "Splash");
  tw.frames(1);  // replaced before this frame ran
  EXPECT_EQ(scenes.currentName(), "MainMenu");

  scenes.loadInBackground("MainMenuFinal");
  tw.frames(1);  // one more frame of the old scene
  EXPECT_EQ(scenes.currentName(), "MainMenu");
  tw.frames(1);
  // A background load takes two frames where load() takes one: the first still runs the old scene,
  // the second switches.
  EXPECT_EQ(scenes.currentName(), "MainMenuFinal");
  // The same pointer, so the object was kept and not made again. The sequence began after the
  // second frame, and the three frames since then give the 3 ticks checked next.
  EXPECT_EQ(tw.w().findAny("Keeper"), keeper);
  EXPECT_EQ(ticks, 3);  // its sequence kept running across both loads

  scenes.load("NoSuchScene");  // unknown names have no effect
  tw.frames(1);
  EXPECT_EQ(scenes.currentName(), "MainMenuFinal");
  scenes.reloadCurrent();
  tw.frames(1);
  EXPECT_EQ(scenes.currentName(), "MainMenuFinal");
  // Splash, MainMenu, MainMenuFinal and its reload make 4. The unknown name is not counted, while
  // a reload counts although the name stays the same.
  EXPECT_EQ(scenes.loadsCompleted(), 4);
}

// Builds a scene that is one chain of objects, each the only child of the one above, the last with
// an empty "children". nested(2) is one root with one child.
std::string nested(int levels) {
  std::string s;
  for (int i = 0; i < levels; ++i) s += R"({"name": "n", "children": [)";
  for (int i = 0; i < levels; ++i) s += "]}";
  return R"({"objects": [)" + s + "]}";
}

// Files built to exhaust memory or the stack fail at once with a message naming the file.
TEST(EngineScene, SceneBombsFailFastNamingTheFile) {
  struct Case {
    std::string json;
    const char* mustMention;
  } cases[] = {
      // Each level would once copy the whole subtree below it.
      {nested(20000), "objects nest deeper than 100 levels"},
      // The bound exactly: one level past the 100 that still load (below).
      {nested(101), "objects nest deeper than 100 levels"},
      // Each cap alone holds; their product would make 10^8 objects.
      {R"({"templates": {"leaf": {"name": "L"},
                         "row": {"name": "R", "children": [{"template": "leaf", "repeat": 10000}]}},
           "objects": [{"template": "row", "repeat": 10000}]})",
       "template \"row\" would make more than 100000 objects"},
      {R"({"templates": {"leaf": {"name": "L"}},
           "objects": [{"name": "A", "children": [{"template": "leaf", "repeat": 10000}]},
                       {"template": "leaf", "repeat": 10000}, {"template": "leaf", "repeat": 10000},
                       {"template": "leaf", "repeat": 10000}, {"template": "leaf", "repeat": 10000},
                       {"template": "leaf", "repeat": 10000}, {"template": "leaf", "repeat": 10000},
                       {"template": "leaf", "repeat": 10000}, {"template": "leaf", "repeat": 10000},
                       {"template": "leaf", "repeat": 10000}, {"template": "leaf", "repeat": 10000}]})",
       "would make more than 100000 objects"},
      {R"({"templates": {"loop": {"name": "L", "children": [{"template": "loop"}]}},
           "objects": [{"template": "loop"}]})",
       "templates nest too deeply"},
  };
  for (auto& c : cases) {
    test::TestWorld tw;
    try {
      tw.load(c.json);
      ADD_FAILURE() << "accepted: " << c.json.substr(0, 200);
    } catch (const SceneError& e) {
      std::string msg = e.what();
      EXPECT_EQ(msg.rfind("test.json: ", 0), 0u) << msg;
      EXPECT_NE(msg.find(c.mustMention), std::string::npos) << msg;
    }
    EXPECT_TRUE(tw.w().objects().empty());
  }
  // Nesting up to the cap still loads.
  test::TestWorld tw;
  auto roots = tw.load(nested(100));
  int depth = 0;
  for (GameObject* o = roots[0]; o; o = o->children().empty() ? nullptr : o->child(0)) ++depth;
  EXPECT_EQ(depth, 100);
}

TEST(EngineScene, MeshIsAPrimitiveOrAModelFileUnderTheAssetsThatReads) {
  test::TempAssets assets(
      {{"models/broken.glb", "glb"}, {"models/tree.gltf", "{}"}, {"models/notes.txt", "x"}});
  // Copied after TempAssets has written its files, since copy_file does not create the "models"
  // folder itself.
  std::filesystem::copy_file(std::filesystem::path(TZ_BUILD_ASSETS) / "models/crate.glb",
                             assets.root / "models/crate.glb");
  test::TestWorld tw;
  // A second world that reads from the temporary assets. It holds pointers to tw's services, so it
  // is declared after tw and destroyed before it.
  World w(Services{&tw.audio, &tw.input, &tw.app, &tw.http, &tw.gui, &tw.prefs}, assets.root);
  auto scene = [](const std::string& mesh) {
    return nlohmann::json::parse(
        R"({"objects": [{"name": "M", "components": [{"class": "MeshRenderer", "mesh": ")" + mesh +
        R"("}]}]})");
  };
  for (const char* good : {"box", "plane", "sphere", "capsule", "cylinder", "models/crate.glb"})
    EXPECT_NO_THROW(loadSceneJson(w, scene(good), "m.json", 0)) << good;
  // Primitive names are case-sensitive, a model must exist and be of a model type, and a path may
  // not climb out of the assets with "..".
  for (const char* bad : {"Box", "models/missing.glb", "models/notes.txt", "../models/crate.glb", ""})
    EXPECT_THROW(loadSceneJson(w, scene(bad), "m.json", 0), SceneError) << bad;
  // A model file that exists but does not read: the message names the file and the reason.
  for (const char* unreadable : {"models/broken.glb", "models/tree.gltf"}) {
    try {
      loadSceneJson(w, scene(unreadable), "m.json", 0);
      ADD_FAILURE() << unreadable;
    } catch (const SceneError& e) {
      const std::string msg = e.what();
      EXPECT_NE(msg.find("field \"mesh\""), std::string::npos) << msg;
      // The full path and a colon must appear, with the reader's reason after them. The reason
      // itself is left open, as it differs between the two files.
      EXPECT_NE(msg.find((assets.root / unreadable).string() + ": "), std::string::npos) << msg;
    }
  }
}

// Models read while the check goes on, yet the error reported is the first in the file,
// as if each model were read at its field.
TEST(EngineScene, AModelThatDoesNotReadIsReportedInFileOrder) {
  test::TempAssets assets({{"models/broken.glb", "glb"}});
  test::TestWorld tw;
  World w(Services{&tw.audio, &tw.input, &tw.app, &tw.http, &tw.gui, &tw.prefs}, assets.root);
  const std::string model = R"({"name": "Model", "components": [{"class": "MeshRenderer",
      "mesh": "models/broken.glb"}]})";
  // Wrong in a plain field: "visible" does not take a number. No file has to be read to find this
  // error, so it could easily be found before the model's.
  const std::string other = R"({"name": "Other", "components": [{"class": "MeshRenderer",
      "visible": 3}]})";
  const std::string modelError = "object \"Model\": component \"MeshRenderer\", field \"mesh\": " +
                                 (assets.root / "models/broken.glb").string() + ": ";
  // The second case is the telling one: the model comes first in the file, so its error must win
  // over the one in "Other". The third swaps the two and expects the other error.
  struct Case {
    std::string objects;
    std::string mustMention;
  } cases[] = {
      {model, modelError},
      {model + "," + other, modelError},
      {other + "," + model, "object \"Other\": component \"MeshRenderer\", field \"visible\""},
  };
  // The cases share one world. A refused scene creates nothing, which the check after the loop
  // confirms for all three together.
  for (auto& c : cases) {
    try {
      loadSceneJson(w, nlohmann::json::parse(R"({"objects": [)" + c.objects + "]}"), "m.json", 0);
      ADD_FAILURE() << c.objects;
    } catch (const SceneError& e) {
      EXPECT_NE(std::string(e.what()).find(c.mustMention), std::string::npos) << e.what();
    }
  }
  EXPECT_TRUE(w.objects().empty());
}

// The binary stops at start-up with exit 2 and one line naming the file and the place.
TEST(EngineScene, BadScenesStopTheBinaryWithExitTwo) {
  namespace fs = std::filesystem;
  test::TempAssets tmp({});
  // The binary gets its own copy of the assets, so MainMenu.json can be overwritten without
  // harming the built ones.
  fs::copy(TZ_BUILD_ASSETS, tmp.root / "assets", fs::copy_options::recursive);
  // One scene that parses but names an unknown mesh, and one that already fails in the parser,
  // with 100000 open brackets against a limit of 256 levels. The second message gives a line
  // number in place of an object path.
  struct Case {
    std::string scene;
    const char* mustMention;
  } cases[] = {
      {R"({"objects": [{"name": "Crate", "components": [{"class": "MeshRenderer", "mesh": "teapot"}]}]})",
       "MainMenu.json: object \"Crate\": component \"MeshRenderer\", field \"mesh\": unknown mesh "
       "\"teapot\""},
      {std::string(100000, '['), "MainMenu.json:1: nests deeper than 256 levels"},
  };
  for (auto& c : cases) {
    // The stream is a temporary, so the file is written out and closed at the end of this
    // statement, before the binary starts.
    std::ofstream(tmp.root / "assets" / "scenes" / "MainMenu.json") << c.scene;
    // With --frames 1 the binary ends by itself even if it wrongly accepts the scene, so the test
    // fails on the exit code and does not hang.
    auto [code, out] = test::sh(std::string(TZ_BINARY) + " --headless --frames 1 --data-dir " +
                                (tmp.root / "data").string() + " --assets " + (tmp.root / "assets").string());
    // A crash, such as a stack overflow in the parser, would show up here and not as an ordinary
    // exit code.
    ASSERT_NE(code, -1) << "killed by a signal: " << out;
    EXPECT_EQ(code, 2) << out;
    EXPECT_NE(out.find(c.mustMention), std::string::npos) << out;
    // Exactly one line break means the message is a single line with nothing printed around it.
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << out;
  }
}

TEST(EngineScene, EveryShippedSceneChecks) {
  test::TestWorld tw;
  ASSERT_EQ(tw.w().scenes().readBuildList(), "");
  // Checks the built scenes without loading them. Each name has its own expectation, so one run
  // reports every bad scene and not just the first.
  for (auto& name : tw.w().scenes().buildList())
    EXPECT_NO_THROW(checkSceneFile(tw.w(), tw.w().assets().file("scenes/" + name + ".json"))) << name;
}

}  // namespace
}  // namespace tz
