// The game's level rules at component level: receivers, displays, player health, waking.
#include "level/allenemies.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/animator.h"
#include "engine/physics/physics.h"
#include "engine/prefs.h"
#include "engine/ui.h"
#include "level/enemy_health.h"
#include "level/framework_wiring.h"
#include "support/test_world.h"

namespace tz {
namespace {

// Slot 0 carries no number: its key is curHealthenemy, while slot 3 uses curHealthenemy3. The
// class names follow the same scheme.
std::string suffix(int s) { return s == 0 ? "" : std::to_string(s); }
std::string healthKey(int s) { return std::string("curHealthenemy") + suffix(s); }

TEST(LevelReceivers, EachSlotKillsInItsNumberOfHits) {
  const int hitsToDeath[16] = {2, 2, 3, 2, 2, 2, 4, 5, 2, 3, 2, 10, 10, 10, 10, 13};
  test::TestWorld t;
  nlohmann::json objs = nlohmann::json::array();
  for (int s = 0; s < 16; ++s)
    objs.push_back(
        {{"name", "R" + std::to_string(s)}, {"components", {{{"class", "HealthManager" + suffix(s)}}}}});
  t.load(nlohmann::json{{"objects", objs}}.dump());
  t.frames(1);
  for (int s = 0; s < 16; ++s) {
    SCOPED_TRACE("slot " + std::to_string(s));
    t.prefs.setFloat(healthKey(s), 100);
    EnemyDamageReceiver* r = shotReceiver(*t.w().find("R" + std::to_string(s)));
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->slot(), s);
    int hits = 0;
    while (t.prefs.getFloat(healthKey(s)) > 0 && hits < 50) {
      r->takeDamage(vec3(1, 2, 3), vec3(0, 0, -1), 999);
      ++hits;
    }
    EXPECT_EQ(hits, hitsToDeath[s]);
  }
  // The exact values at the boundaries: 10 per hit reaches exactly 0, 34 overshoots to -2.
  t.prefs.setFloat(healthKey(11), 100);
  for (int i = 0; i < 10; ++i) shotReceiver(*t.w().find("R11"))->takeDamage({}, {}, 0);
  EXPECT_FLOAT_EQ(t.prefs.getFloat(healthKey(11)), 0);
  t.prefs.setFloat(healthKey(9), 100);
  for (int i = 0; i < 3; ++i) shotReceiver(*t.w().find("R9"))->takeDamage({}, {}, 0);
  EXPECT_FLOAT_EQ(t.prefs.getFloat(healthKey(9)), -2);
  t.prefs.setFloat(healthKey(15), 100);
  for (int i = 0; i < 12; ++i) shotReceiver(*t.w().find("R15"))->takeDamage({}, {}, 0);
  EXPECT_FLOAT_EQ(t.prefs.getFloat(healthKey(15)), 4);
}

TEST(LevelReceivers, PushIsUpAndForwardWhateverTheShotExceptSlotOne) {
  test::TestWorld t;
  t.load(R"({"objects": [
    {"name": "A", "position": [0, 50, 0], "components": [{"class": "BoxCollider"}, {"class": "Rigidbody", "mass": 1, "useGravity": false}, {"class": "HealthManager"}]},
    {"name": "B", "position": [10, 50, 0], "components": [{"class": "BoxCollider"}, {"class": "Rigidbody", "mass": 1, "useGravity": false}, {"class": "HealthManager1"}]},
    {"name": "C", "position": [20, 50, 0], "components": [{"class": "BoxCollider"}, {"class": "Rigidbody", "mass": 1, "isKinematic": true}, {"class": "HealthManager7"}]},
    {"name": "D", "position": [30, 50, 0], "components": [{"class": "HealthManager2", "thrust": 10}]}
  ]})");
  t.frames(1);
  auto rb = [&](const char* n) { return t.w().find(n)->getComponent<Rigidbody>(); };
  shotReceiver(*t.w().find("A"))->takeDamage({}, vec3(0, 0, 1), 5);  // from behind
  shotReceiver(*t.w().find("B"))->takeDamage({}, vec3(1, 0, 0), 5);
  shotReceiver(*t.w().find("C"))->takeDamage({}, vec3(-1, 0, 0), 5);
  shotReceiver(*t.w().find("D"))->takeDamage({}, vec3(-1, 0, 0), 5);  // no body: health only
  EXPECT_NEAR(rb("A")->velocity().y, 100000, 1);
  EXPECT_NEAR(rb("A")->velocity().z, 100000, 1);
  EXPECT_NEAR(rb("A")->velocity().x, 0, 1e-3);
  EXPECT_EQ(rb("B")->velocity(), vec3(0));
  EXPECT_EQ(rb("C")->velocity(), vec3(0));
  EXPECT_FLOAT_EQ(t.prefs.getFloat("curHealthenemy1"), -60);
  EXPECT_FLOAT_EQ(t.prefs.getFloat("curHealthenemy2"), -40);
}

TEST(LevelReceivers, FirstReceiverInFamilyOrderTakesTheShot) {
  test::TestWorld t;
  t.load(R"({"objects": [
    {"name": "Both", "components": [{"class": "HealthManager3"}, {"class": "HealthManager"}]},
    {"name": "Later", "components": [{"class": "HealthManager12"}, {"class": "HealthManager5"}]},
    {"name": "Parent", "components": [{"class": "HealthManager4"}], "children": [{"name": "Child"}]}
  ]})");
  t.frames(1);
  // The scene lists slot 3 before slot 0, so the slot number decides and not the order of the
  // components.
  EXPECT_EQ(shotReceiver(*t.w().find("Both"))->slot(), 0);
  // 5 comes before 12 as a number, though the text "12" would sort before "5".
  EXPECT_EQ(shotReceiver(*t.w().find("Later"))->slot(), 5);
  // The lookup does not climb to the parent: a child without a receiver of its own gives null even
  // under one that has it.
  EXPECT_EQ(shotReceiver(*t.w().findAny("Child")), nullptr);
}

// An enemy with its display, a second display whose enemy is missing, one without a slider.
const char* kDisplays = R"({"objects": [
  {"name": "AI-ShooterRebel0", "components": [{"class": "Animator"}, {"class": "localhealthenemy", "healthBar": "./Bar"}],
   "children": [{"name": "Bar", "components": [{"class": "Slider", "maxValue": 100}]}]},
  {"name": "Orphan", "components": [{"class": "localhealthenemy4", "healthBar": "./Bar"}],
   "children": [{"name": "Bar", "components": [{"class": "Slider", "maxValue": 100}]}]},
  {"name": "AI-ShooterRebel6", "components": [{"class": "localhealthenemy6"}]}
]})";

// The display watches the stored health each frame. The first frame at or below 0 lowers the enemy
// counter, sets the death animation and starts the delay before the enemy is removed.
TEST(LevelDisplays, DeathCountsOnceAndRemovesTheEnemyLater) {
  test::TestWorld t;
  t.load(kDisplays);
  t.prefs.setInt("enemycounterz", 5);
  t.frames(1);
  // The first frame fills the health with 100, so the test sets its own value only after it.
  EXPECT_FLOAT_EQ(t.prefs.getFloat("curHealthenemy"), 100);
  GameObject* enemy = t.w().find("AI-ShooterRebel0");
  t.prefs.setFloat("curHealthenemy", -30);
  t.frames(1);
  EXPECT_EQ(t.prefs.getInt("enemycounterz"), 4);
  EXPECT_TRUE(enemy->getComponent<Animator>()->getBool("isDead"));
  // The slider is given the raw health, below zero too.
  EXPECT_FLOAT_EQ(enemy->findChildPath("Bar")->getComponent<Slider>()->value, -30);
  // Further hits on a dead enemy keep lowering its health for 20 frames. The counter must stay at
  // 4, and the removal delay must not start again with each hit.
  for (int i = 0; i < 20; ++i) {
    t.prefs.setFloat("curHealthenemy", t.prefs.getFloat("curHealthenemy") - 50);
    t.frames(1);
  }
  EXPECT_EQ(t.prefs.getInt("enemycounterz"), 4);
  t.frames(275);  // 4.92 game seconds after the death
  EXPECT_NE(t.w().findAny("AI-ShooterRebel0"), nullptr);
  // Now 20 + 275 + 10 = 305 frames have passed since the death, 5.08 s at 60 frames a second, so
  // the removal falls between 4.92 s and 5.08 s.
  t.frames(10);
  EXPECT_EQ(t.w().findAny("AI-ShooterRebel0"), nullptr);
}

TEST(LevelDisplays, MissingEnemyStillCountsAndNoSliderDoesNothing) {
  test::TestWorld t;
  t.load(kDisplays);
  t.prefs.setInt("enemycounterz", 2);
  t.frames(1);
  // Exactly 0 already counts as dead.
  t.prefs.setFloat("curHealthenemy4", 0);
  t.prefs.setFloat("curHealthenemy6", 0);
  // 400 frames are about 6.7 s, well past the removal delay, so anything due to be removed would
  // be gone by now.
  t.frames(400);
  // Slot 4 has no enemy object: the kill counts so the level can still be won.
  EXPECT_EQ(t.prefs.getInt("enemycounterz"), 1);
  // The object that carries the display stays, since the removal is aimed at the enemy of that
  // slot.
  EXPECT_NE(t.w().find("Orphan"), nullptr);
  // Slot 6 has no slider: its death is never handled.
  EXPECT_NE(t.w().find("AI-ShooterRebel6"), nullptr);
}

TEST(LevelController, ShortEnemyListIsReportedOnceAndWakesWhatExists) {
  test::TestWorld t;
  t.prefs.setInt("enemycounterzs", 5);
  t.load(R"({"objects": [
    {"name": "Enemies", "children": [{"name": "E0", "active": false}, {"name": "E1", "active": false}, {"name": "E2", "active": false}]},
    {"name": "Level", "components": [{"class": "allenemies", "selecttedenemies": ["Enemies/*"]}]}
  ]})");
  // Half a second of frames, so that an error logged again on each frame would push the count
  // below past 1.
  t.frames(30);
  for (const char* n : {"E0", "E1", "E2"}) EXPECT_NE(t.w().find(n), nullptr) << n;
  int reports = 0;
  // The comparison yields 0 or 1, so this counts the matching lines.
  for (auto& l : t.app.logLines()) reports += l.find("scene data error") != std::string::npos;
  EXPECT_EQ(reports, 1);
}

TEST(LevelPlayer, DeathWithoutHealthBarObjectShowsTheFigureInPlace) {
  test::TestWorld t;
  t.load(R"({"objects": [
    {"name": "Player", "position": [3, 0, -7], "rotation": [0, 40, 0],
     "components": [{"class": "localhealth", "playerCall": "Player", "playerDeathRig": "Rig"}]},
    {"name": "Rig", "active": false, "components": [{"class": "Animator"}]}
  ]})");
  t.frames(1);
  // With no health stored beforehand, the first frame fills it to 100; the death is set only after
  // that.
  EXPECT_FLOAT_EQ(t.prefs.getFloat("curHealth"), 100);
  t.prefs.setFloat("curHealth", 0);
  t.frames(1);
  GameObject* rig = t.w().find("Rig");
  ASSERT_NE(rig, nullptr);
  // The death figure has no position of its own in the scene, so a match here means it was moved
  // to where the player stood. The next check does the same for the heading of 40 degrees.
  EXPECT_NEAR(glm::length(rig->position() - vec3(3, 0, -7)), 0, 1e-4);
  EXPECT_NEAR(rig->eulerAngles().y, 40, 1e-3);
  EXPECT_TRUE(rig->getComponent<Animator>()->getBool("isDead"));
  EXPECT_EQ(t.w().find("Player"), nullptr);
  EXPECT_EQ(t.prefs.getInt("deadzone"), 10);
  // Once only: a later reset of the flag stays reset.
  t.prefs.setInt("deadzone", 0);
  t.prefs.setFloat("curHealth", -40);
  t.frames(3);
  EXPECT_EQ(t.prefs.getInt("deadzone"), 0);
}

}  // namespace
}  // namespace tz
