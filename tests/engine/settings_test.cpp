// Deployment settings files: checked whole against the classes' fields.
#include "engine/settings.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/data_file.h"
#include "engine/registry.h"

namespace tz {
namespace {

// The two fields give the settings check both kinds of rule to apply: count has only the limits of
// its int type, while mesh carries checkMeshName as a validator.
class Tuned : public Component {
 public:
  static void describe(auto& b) {
    b.field("count", &Tuned::count).field("mesh", &Tuned::mesh, &checkMeshName);
  }
  int count = 0;
  std::string mesh;
};
Registrar<Tuned> reg("SettingsTestTuned");

TEST(EngineSettings, BadValuesFailWholeNamingFileClassAndField) {
  struct Case {
    const char* json;
    const char* mustMention;
  } cases[] = {
      {R"({"SettingsTestTuned": {"count": 2147483648}})",
       "s.json: class \"SettingsTestTuned\", field \"count\": 2147483648 is outside -2147483648..2147483647"},
      {R"({"SettingsTestTuned": {"count": -2147483649}})", "field \"count\": -2147483649 is outside"},
      {R"({"SettingsTestTuned": {"mesh": "teapot"}})", "field \"mesh\": unknown mesh \"teapot\""},
      {R"({"SettingsTestTuned": {"count": 1}, "Nope": {}})", "s.json: unknown class \"Nope\""},
  };
  for (auto& c : cases) {
    Settings s;
    try {
      s.addJson(nlohmann::json::parse(c.json), "s.json");
      ADD_FAILURE() << "accepted: " << c.json;
    } catch (const SceneError& e) {
      EXPECT_NE(std::string(e.what()).find(c.mustMention), std::string::npos) << e.what();
    }
    // A rejected call must keep nothing. The last case pairs a valid count with an unknown class,
    // and that count may not stay behind either.
    EXPECT_EQ(s.forClass("SettingsTestTuned"), nullptr) << "partly taken: " << c.json;
  }
  Settings s;
  s.addJson(nlohmann::json::parse(R"({"SettingsTestTuned": {"count": -2147483648, "mesh": "box"}})"),
            "s.json");
  // The lowest int is still accepted, one above the -2147483649 refused earlier.
  EXPECT_EQ(*s.value("SettingsTestTuned", "count"), -2147483648LL);
}

TEST(EngineSettings, FilesAreReadWithinTheDataLimitsAndLaterOnesWin) {
  namespace fs = std::filesystem;
  // The process id in the name keeps test runs going on at the same time out of each other's
  // files.
  fs::path dir = fs::temp_directory_path() / ("tz-settings-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  // Each temporary stream closes at the end of its statement, so the text is on disk before
  // addFile opens it.
  std::ofstream(dir / "a.json") << R"({"SettingsTestTuned": {"count": 1}})";
  std::ofstream(dir / "b.json") << R"({"SettingsTestTuned": {"count": 2}})";
  // A thousand brackets that are never closed: the expected message is about nesting, so the depth
  // limit has to stop the read before the missing ends are noticed.
  std::ofstream(dir / "deep.json") << std::string(1000, '[');
  Settings s;
  s.addFile(dir / "a.json");
  s.addFile(dir / "b.json");
  EXPECT_EQ(*s.value("SettingsTestTuned", "count"), 2);
  try {
    s.addFile(dir / "deep.json");
    ADD_FAILURE();
  } catch (const SceneError& e) {
    EXPECT_NE(std::string(e.what()).find("deep.json:1: nests deeper"), std::string::npos) << e.what();
  }
  fs::remove_all(dir);
}

}  // namespace
}  // namespace tz
