// The arenas the level number picks: the rule over thirty levels, each arena as the game
// creates it (its log lines, its light, its kinds, its baked navigation), and the checks
// that stop a bad arena file at start-up.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>

#include "engine/data_file.h"
#include "engine/nav/nav_world.h"
#include "engine/nav/navmesh.h"
#include "engine/physics/physics.h"
#include "engine/registry.h"
#include "engine/render.h"
#include "engine/scene_service.h"
#include "frameworks/enemy_ai/ai_shooter.h"
#include "level/arena_library.h"
#include "level/arena_picker.h"
#include "level/play_level.h"
#include "state/selected_level.h"
#include "support/test_world.h"

namespace tz {
namespace {

namespace fs = std::filesystem;

TEST(Arenas, ThirtyLevelsGoThroughEveryArenaAndMixTheKinds) {
  test::TestWorld t;
  const ArenaLibrary& lib = ArenaLibrary::of(t.w());
  ASSERT_GE(lib.arenas().size(), 6u);
  ASSERT_GE(lib.kinds().size(), 3u);
  std::set<std::string> arenas, kinds;
  int mixed = 0;
  for (int level = 1; level <= 30; ++level) {
    const auto now = lib.pick(level), next = lib.pick(level + 1);
    EXPECT_FALSE(now.arena == next.arena && now.light == next.light)
        << "levels " << level << " and " << level + 1;
    arenas.insert(now.arena->name);
    std::set<std::string> here;
    for (int s = 0; s < 16; ++s) here.insert(lib.kind(level, s).name);
    kinds.insert(here.begin(), here.end());
    mixed += here.size() > 1;
  }
  EXPECT_EQ(arenas.size(), lib.arenas().size());
  EXPECT_EQ(kinds.size(), lib.kinds().size());
  EXPECT_GT(mixed, 20);
  EXPECT_EQ(lib.pick(0).arena, lib.pick(1).arena);  // the level scene loaded straight plays level 1's

  // Each kind is heard as itself.
  std::set<std::string> shots;
  for (const auto& k : lib.kinds())
    for (const FieldSet& s : k->sets)
      if (s.cls == "AIShooter" && s.field->name == "shotSound") shots.insert(s.value.get<std::string>());
  EXPECT_EQ(shots.size(), lib.kinds().size());
}

// Each arena as level 1 to 6 creates it with every enemy awake.
TEST(Arenas, EachArenaComesWithItsLightKindsAndBakedMesh) {
  for (int level = 1; level <= 6; ++level) {
    test::TestWorld t(5);
    ASSERT_NO_FATAL_FAILURE(test::playWithEveryEnemy(t, level));
    const auto pick = ArenaLibrary::of(t.w()).pick(level);
    SCOPED_TRACE(pick.arena->name);
    auto* picker = t.w().findComponent<ArenaPicker>();
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(picker->arenaName(), pick.arena->name);
    for (const std::string& m : picker->missing()) ADD_FAILURE() << m;

    const auto& log = t.app.logLines();
    const std::string line =
        "level " + std::to_string(level) + ": arena " + pick.arena->name + " (" + pick.light->name + ")";
    EXPECT_EQ(std::count(log.begin(), log.end(), line), 1);
    EXPECT_EQ(std::count_if(log.begin(), log.end(),
                            [](const std::string& l) { return l.rfind("enemy kinds: ", 0) == 0; }),
              1);

    // The light preset reached the scene's sun.
    const Light* sun = t.w().findComponent<Light>();
    ASSERT_NE(sun, nullptr);
    for (const ObjectEdit& e : pick.light->edits) {
      for (const FieldSet& s : e.sets) {
        if (s.cls == "Light" && s.field->name == "intensity") {
          EXPECT_FLOAT_EQ(sun->intensity, s.value.get<float>());
        }
      }
    }

    NavWorld& nav = t.w().system<NavWorld>();
    EXPECT_TRUE(nav.lastWasBaked()) << "the baked mesh is stale: rebuild (navbake)";
    auto enemies = t.w().findComponents<ai::AIShooter>();
    ASSERT_EQ(enemies.size(), 16u);
    std::set<float> speeds;
    for (auto* e : enemies) {
      EXPECT_TRUE(e->onNavMesh()) << e->gameObject().name;
      speeds.insert(e->runSpeed);
    }
    if (level >= 3) {
      EXPECT_GT(speeds.size(), 1u) << "the kinds' values reached the enemies";
    }
    // Spawn points and pick-ups stand on open ground the mesh reaches.
    for (const char* group : {"PlayerSpawns", "Weapons"})
      for (const GameObject* o : t.w().find(group)->children()) {
        vec3 on;
        EXPECT_TRUE(nav.mesh().nearestPoint(o->position(), on, {0.6f, 1.5f, 0.6f}))
            << group << "/" << o->name;
      }
  }
}

// A fair start in every arena: from each of the player's spawn points every pick-up and
// every enemy's place can be walked to, no enemy starts at point-blank range, and there
// is chest-high cover to run to on the way towards them.
TEST(Arenas, EveryStartReachesTheWeaponsAndTheEnemiesFromCover) {
  constexpr float kPointBlank = 22, kCoverReach = 16;
  for (int level = 1; level <= 6; ++level) {
    test::TestWorld t(5);
    ASSERT_NO_FATAL_FAILURE(test::playWithEveryEnemy(t, level));
    SCOPED_TRACE(t.w().findComponent<ArenaPicker>()->arenaName());
    const NavMesh& nav = t.w().system<NavWorld>().mesh();
    ASSERT_TRUE(nav.valid());
    const auto& weapons = t.w().find("Weapons")->children();
    std::vector<const GameObject*> targets(weapons.begin(), weapons.end()), enemies;
    vec3 foes{0};
    for (auto* e : t.w().findComponents<ai::AIShooter>()) {
      enemies.push_back(&e->gameObject());
      foes += e->gameObject().position() / 16.0f;
    }
    targets.insert(targets.end(), enemies.begin(), enemies.end());
    std::vector<const GameObject*> cover;
    for (const GameObject* c : t.w().findAllWithTag("Cover"))
      if (c->name.rfind("LowCover", 0) == 0) cover.push_back(c);
    ASSERT_GE(cover.size(), 6u);

    for (const GameObject* start : t.w().find("PlayerSpawns")->children()) {
      const vec3 from = start->position();
      for (const GameObject* to : targets) {
        NavPath path;
        ASSERT_TRUE(nav.findPath(from, to->position(), path)) << to->name;
        const vec3 end = path.points.empty() ? from : path.points.back();
        EXPECT_TRUE(path.complete &&
                    glm::length(vec2(end.x - to->position().x, end.z - to->position().z)) < 1.0f)
            << "no way from " << start->name << " to " << to->name;
      }
      for (const GameObject* e : enemies)
        EXPECT_GE(glm::distance(from, e->position()), kPointBlank) << start->name << " and " << e->name;
      const bool sheltered = std::any_of(cover.begin(), cover.end(), [&](const GameObject* c) {
        return glm::distance(from, c->position()) < kCoverReach &&
               glm::distance(foes, c->position()) < glm::distance(foes, from);
      });
      EXPECT_TRUE(sheltered) << start->name << " has no low cover towards the enemies";
    }
  }
}

// A small arena library in a folder of its own, broken one field at a time.
class ArenaFiles : public ::testing::Test {
 public:
  fs::path dir = fs::temp_directory_path() / ("tz-arenas-" + std::to_string(::getpid()));
  nlohmann::json index = nlohmann::json::parse(R"({
    "order": ["a", "b"],
    "lights": {"day": {"objects": {"Sun": {"rotation": [40, 0, 0], "set": {"Light.intensity": 1}}}}},
    "kinds": {"grunt": {"set": {"AIShooter.runSpeed": 4}}},
    "mix": [{"fromLevel": 1, "slots": ["grunt", "grunt", "grunt", "grunt", "grunt", "grunt", "grunt", "grunt",
                                       "grunt", "grunt", "grunt", "grunt", "grunt", "grunt", "grunt", "grunt"]}]
  })");
  nlohmann::json arena = nlohmann::json::parse(R"({
    "lights": ["day"],
    "objects": [{"name": "Floor", "components": [{"class": "BoxCollider", "size": [10, 1, 10]}]}]
  })");
  void SetUp() override { fs::create_directories(dir / "arenas"); }
  void TearDown() override { fs::remove_all(dir); }
  // The library's error for these files, empty when they are good.
  std::string load() {
    std::ofstream(dir / "arenas" / "arenas.json") << index.dump();
    std::ofstream(dir / "arenas" / "a.json") << arena.dump();
    std::ofstream(dir / "arenas" / "b.json") << R"({"lights": ["day"], "objects": []})";
    RunStatics::resetAll();
    HeadlessAudio audio;
    World w(Services{&audio}, dir, 1);
    try {
      ArenaLibrary lib(w);
      return "";
    } catch (const SceneError& e) {
      return e.what();
    }
  }
};

TEST_F(ArenaFiles, ErrorsNameTheFileAndTheField) {
  ASSERT_EQ(load(), "");
  struct Case {
    const char* what;
    std::function<void(ArenaFiles&)> spoil;
    const char* file;
    const char* place;
  } cases[] = {
      {"an unknown light", [](ArenaFiles& f) { f.arena["lights"] = {"dawn"}; }, "a.json", "field \"lights\""},
      {"too few enemy spawns",
       [](ArenaFiles& f) {
         f.arena["enemySpawns"] = {{0, 0, 0}};
       },
       "a.json", "field \"enemySpawns\""},
      {"a spawn that is no point",
       [](ArenaFiles& f) {
         f.arena["playerSpawns"] = nlohmann::json::array({1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
       },
       "a.json", "field \"playerSpawns[0]\""},
      {"an unknown key", [](ArenaFiles& f) { f.arena["colour"] = "red"; }, "a.json", "field \"colour\""},
      {"a bad object", [](ArenaFiles& f) { f.arena["objects"][0]["components"][0]["size"] = "big"; },
       "a.json", "object \"Floor\""},
      {"a kind's unknown field",
       [](ArenaFiles& f) {
         f.index["kinds"]["grunt"]["set"] = {{"AIShooter.courage", 1}};
       },
       "arenas.json", "field \"kinds.grunt.set.AIShooter.courage\""},
      {"a kind's wrong type",
       [](ArenaFiles& f) {
         f.index["kinds"]["grunt"]["set"] = {{"AIShooter.runSpeed", "fast"}};
       },
       "arenas.json", "field \"kinds.grunt.set.AIShooter.runSpeed\""},
      {"a light's edit", [](ArenaFiles& f) { f.index["lights"]["day"]["objects"]["Sun"]["spin"] = 1; },
       "arenas.json", "field \"lights.day.objects.Sun.spin\""},
      {"a short mix", [](ArenaFiles& f) { f.index["mix"][0]["slots"] = {"grunt"}; }, "arenas.json",
       "field \"mix[0].slots\""},
      {"a missing arena",
       [](ArenaFiles& f) {
         f.index["order"] = {"a", "c"};
       },
       "c.json", ""},
  };
  const nlohmann::json goodIndex = index, goodArena = arena;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    index = goodIndex;
    arena = goodArena;
    c.spoil(*this);
    const std::string e = load();
    EXPECT_NE(e.find(c.file), std::string::npos) << e;
    EXPECT_NE(e.find(c.place), std::string::npos) << e;
  }
}

}  // namespace
}  // namespace tz
