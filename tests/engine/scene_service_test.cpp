// The scene service: the build list, checking once per run, and load progress.
#include "engine/scene_service.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "support/temp_assets.h"
#include "support/test_world.h"

namespace tz {
namespace {

// A scene listed to be checked at first load stays out of the start-up check, and a bad
// one still fails when it is loaded, with nothing of it created.
TEST(EngineSceneService, ScenesCheckedAtFirstLoadStayOutOfTheStartUpCheck) {
  test::TempAssets assets(
      {{"scenes/build.json", R"({"scenes": ["First", "Bench"], "checkAtFirstLoad": ["Bench"]})"},
       {"scenes/First.json", R"({"objects": [{"name": "One"}]})"},
       {"scenes/Bench.json", R"({"objects": [{"name": 3}]})"}});
  test::TestWorld tw;
  World w(Services{&tw.audio, &tw.input, &tw.app, &tw.http, &tw.gui, &tw.prefs}, assets.root);
  ASSERT_EQ(w.scenes().readBuildList(), "");
  EXPECT_NO_THROW(w.scenes().checkAll());
  w.scenes().loadFirst();
  w.scenes().load("Bench");
  EXPECT_THROW(w.frame(1.0 / 60), SceneError);
  EXPECT_NE(w.findAny("One"), nullptr);
}

TEST(EngineSceneService, EachSceneIsReadAndCheckedOncePerRun) {
  test::TempAssets assets({{"scenes/build.json", R"({"scenes": ["First", "Second"]})"},
                           {"scenes/First.json", R"({"objects": [{"name": "One"}]})"},
                           {"scenes/Second.json", R"({"objects": [{"name": "Two"}]})"}});
  test::TestWorld tw;
  World w(Services{&tw.audio, &tw.input, &tw.app, &tw.http, &tw.gui, &tw.prefs}, assets.root);
  ASSERT_EQ(w.scenes().readBuildList(), "");
  w.scenes().checkAll();
  // Loads use what the start-up check kept, not the file.
  std::filesystem::remove(assets.root / "scenes" / "Second.json");
  w.scenes().loadFirst();
  w.scenes().load("Second");
  w.frame(1.0 / 60);
  EXPECT_EQ(w.scenes().currentName(), "Second");
  EXPECT_NE(w.findAny("Two"), nullptr);
  w.scenes().load("Second");  // and again, with fresh objects
  w.frame(1.0 / 60);
  EXPECT_NE(w.findAny("Two"), nullptr);
  EXPECT_EQ(w.scenes().loadsCompleted(), 3);

  std::ofstream(assets.root / "scenes" / "First.json") << R"({"objects": [{"name": 3}]})";
  World fresh(Services{&tw.audio, &tw.input, &tw.app, &tw.http, &tw.gui, &tw.prefs}, assets.root);
  ASSERT_EQ(fresh.scenes().readBuildList(), "");
  try {
    fresh.scenes().checkAll();
    ADD_FAILURE() << "a bad scene passed the start-up check";
  } catch (const SceneError& e) {
    EXPECT_NE(std::string(e.what()).find("First.json: an object under \"(scene root)\" has no \"name\""),
              std::string::npos)
        << e.what();
  }
}

// Faults of the build list name the list: a path for a name is refused, and a listed scene
// without a file is reported against build.json.
TEST(EngineSceneService, BuildListFaultsNameTheListAndPathsAreRefused) {
  test::TestWorld tw;
  for (const char* name : {"../../etc/passwd", "sub/Scene", "..", ""}) {
    test::TempAssets assets({{"scenes/build.json", std::string(R"({"scenes": [")") + name + "\"]}"}});
    World w(Services{&tw.audio, &tw.input, &tw.app, &tw.http, &tw.gui, &tw.prefs}, assets.root);
    const std::string e = w.scenes().readBuildList();
    EXPECT_NE(e.find("build.json: \"" + std::string(name) + "\" is not a scene name"), std::string::npos)
        << e;
  }
  test::TempAssets assets({{"scenes/build.json", R"({"scenes": ["Missing"]})"}});
  World w(Services{&tw.audio, &tw.input, &tw.app, &tw.http, &tw.gui, &tw.prefs}, assets.root);
  ASSERT_EQ(w.scenes().readBuildList(), "");
  try {
    w.scenes().checkAll();
    ADD_FAILURE() << "a missing scene passed";
  } catch (const SceneError& e) {
    EXPECT_EQ(std::string(e.what()).rfind(
                  (assets.root / "scenes/build.json").string() + ": scene \"Missing\" is listed", 0),
              0u)
        << e.what();
  }
}

// The start-up check runs the scenes side by side: the scenes share models, and of two
// bad scenes the first in build order is the one reported.
TEST(EngineSceneServiceThreads, StartUpCheckReportsTheFirstBadSceneInBuildOrder) {
  const std::string models = R"({"objects": [{"name": "Crate", "components": [{"class": "MeshRenderer",
      "mesh": "models/crate.glb"}]}, {"name": "Barrel", "components": [{"class": "MeshRenderer",
      "mesh": "models/barrel.glb"}]}]})";
  test::TempAssets assets({{"scenes/build.json", R"({"scenes": ["A", "B", "C", "D", "E"]})"},
                           {"scenes/A.json", models},
                           {"scenes/B.json", models},
                           {"scenes/C.json", R"({"objects": [{"name": "One"}]})"},
                           {"scenes/D.json", models}});
  std::filesystem::create_directories(assets.root / "models");
  for (const char* m : {"crate.glb", "barrel.glb"})
    std::filesystem::copy_file(std::filesystem::path(TZ_BUILD_ASSETS) / "models" / m,
                               assets.root / "models" / m);
  test::TestWorld tw;
  auto checkAll = [&] {
    World w(Services{&tw.audio, &tw.input, &tw.app, &tw.http, &tw.gui, &tw.prefs}, assets.root);
    EXPECT_EQ(w.scenes().readBuildList(), "");
    try {
      w.scenes().checkAll();
    } catch (const SceneError& e) {
      return std::string(e.what());
    }
    w.scenes().loadFirst();
    EXPECT_NE(w.findAny("Barrel"), nullptr);
    return std::string();
  };
  std::string e = checkAll();
  EXPECT_NE(e.find("E.json"), std::string::npos) << e;  // missing
  std::ofstream(assets.root / "scenes" / "E.json") << models;
  EXPECT_EQ(checkAll(), "");
  std::ofstream(assets.root / "scenes" / "B.json") << R"({"objects": [{"name": 3}]})";
  std::ofstream(assets.root / "scenes" / "D.json") << R"({"objects": 3})";
  e = checkAll();
  EXPECT_NE(e.find("B.json"), std::string::npos) << e;
  EXPECT_EQ(e.find("D.json"), std::string::npos) << e;
}

// The start-up check reads only the models' containers; the rest of a model is read
// before its scene is first created, and a model that fails then stops that load.
TEST(EngineSceneService, ModelsReadInFullBeforeTheirSceneIsFirstCreated) {
  auto scene = [](const char* mesh) {
    return std::string(
               R"({"objects": [{"name": "Thing", "components": [{"class": "MeshRenderer", "mesh": ")") +
           mesh + R"("}]}]})";
  };
  test::TempAssets assets({{"scenes/build.json", R"({"scenes": ["First", "Tree"]})"},
                           {"scenes/First.json", scene("models/crate.glb")},
                           {"scenes/Tree.json", scene("models/tree.gltf")},
                           {"models/tree.gltf", "{}"}});
  const auto crate = assets.root / "models" / "crate.glb";
  std::filesystem::copy_file(std::filesystem::path(TZ_BUILD_ASSETS) / "models/crate.glb", crate);
  test::TestWorld tw;
  World w(Services{&tw.audio, &tw.input, &tw.app, &tw.http, &tw.gui, &tw.prefs}, assets.root);
  ASSERT_EQ(w.scenes().readBuildList(), "");
  w.scenes().checkAll();  // "{}" is well-formed JSON: it passes here
  w.scenes().loadFirst();
  ASSERT_NE(w.findAny("Thing"), nullptr);
  w.scenes().load("Tree");
  try {
    w.frame(1.0 / 60);
    ADD_FAILURE() << "a model that does not read was loaded";
  } catch (const SceneError& e) {
    const std::string msg = e.what();
    EXPECT_NE(msg.find("Tree.json: object \"Thing\": component \"MeshRenderer\", field \"mesh\": " +
                       (assets.root / "models/tree.gltf").string() + ": "),
              std::string::npos)
        << msg;
  }
  EXPECT_EQ(w.scenes().currentName(), "First");

  // A file cut short fails the start-up check itself.
  const auto size = std::filesystem::file_size(crate);
  std::filesystem::resize_file(crate, size / 2);
  World fresh(Services{&tw.audio, &tw.input, &tw.app, &tw.http, &tw.gui, &tw.prefs}, assets.root);
  ASSERT_EQ(fresh.scenes().readBuildList(), "");
  try {
    fresh.scenes().checkAll();
    ADD_FAILURE() << "a truncated model passed the start-up check";
  } catch (const SceneError& e) {
    EXPECT_NE(std::string(e.what()).find("First.json: object \"Thing\""), std::string::npos) << e.what();
    EXPECT_NE(std::string(e.what()).find(crate.string() + ": the header gives"), std::string::npos)
        << e.what();
  }
}

TEST(EngineSceneService, BackgroundLoadReportsProgress) {
  test::TempAssets assets({{"scenes/build.json", R"({"scenes": ["First", "Second"]})"},
                           {"scenes/First.json", R"({"objects": [{"name": "One"}]})"},
                           {"scenes/Second.json", R"({"objects": [{"name": "Two"}]})"}});
  test::TestWorld tw;
  World w(Services{&tw.audio, &tw.input, &tw.app, &tw.http, &tw.gui, &tw.prefs}, assets.root);
  auto& scenes = w.scenes();
  ASSERT_EQ(scenes.readBuildList(), "");
  scenes.loadFirst();
  w.frame(1.0 / 60);
  EXPECT_EQ(scenes.loadProgress(), 1);
  scenes.loadInBackground("Second");
  EXPECT_EQ(scenes.loadProgress(), 0);
  w.frame(1.0 / 60);  // the old scene's last frame: read and checked meanwhile
  EXPECT_EQ(scenes.currentName(), "First");
  EXPECT_EQ(scenes.loadProgress(), 0.5);
  w.frame(1.0 / 60);
  EXPECT_EQ(scenes.currentName(), "Second");
  EXPECT_EQ(scenes.loadProgress(), 1);
  // Checked already: only the creating is left.
  scenes.loadInBackground("First");
  EXPECT_EQ(scenes.loadProgress(), 0.5);
}

}  // namespace
}  // namespace tz
