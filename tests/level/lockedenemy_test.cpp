// Target lock and facing.
#include "level/lockedenemy.h"

#include <gtest/gtest.h>

#include "level/enemy_health.h"
#include "level/lookatplayer.h"
#include "level/vlookatenemy.h"
#include "support/test_world.h"

using namespace tz;

namespace {

struct LockScene : test::TestWorld {
  GameObject* self = nullptr;
  vlookatenemy* look = nullptr;
  GameObject* enemy(const std::string& name, vec3 at) {
    GameObject* e = w().createObject(name);
    e->setLocalPosition(at);
    e->addComponent<Enemy>();
    return e;
  }
  LockScene() {
    self = w().createObject("Self");
    look = self->addComponent<vlookatenemy>();
    look->useSmoothRotation = false;
    prefs.setString("targetlocking", "targetlock");
    prefs.setInt("weaponPick", 10);
  }
  float yaw() const { return self->eulerAngles().y; }
};

TEST(ShooterLock, TurnsOnlyWithinRangeAndWhenArmedAndLocked) {
  struct Case {
    const char* name;
    float distance;
    int weaponPick;
    const char* locking;
    bool turns;
  } cases[] = {
      {"exactly 20 units", 20, 10, "targetlock", true}, {"20.01 units", 20.01f, 10, "targetlock", false},
      {"no weapon", 5, 0, "targetlock", false},         {"aim switching off", 5, 1, "targetlock", false},
      {"unlocked", 5, 10, "targetunlocked", false},     {"never set", 5, 10, "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LockScene s;
    s.prefs.setInt("weaponPick", c.weaponPick);
    s.prefs.setString("targetlocking", c.locking);
    s.enemy("E", {c.distance, 0, 0});  // due east: yaw 90
    s.w().frame(0.02);
    EXPECT_NEAR(s.yaw(), c.turns ? 90 : 0, 1e-3);
    if (c.weaponPick == 10 && std::string(c.locking) == "targetlock")
      EXPECT_NEAR(s.look->dist, c.distance, 1e-4) << "the distance is kept even out of range";
    else
      EXPECT_EQ(s.look->dist, 0);
  }
}

TEST(ShooterLock, EqualDistancesFaceTheFirstFound) {
  LockScene s;
  s.enemy("East", {6, 0, 0});
  s.enemy("West", {-6, 0, 0});
  // Both stand 6 units away. East was created first and keeps the lock, as a later enemy must be
  // strictly nearer to replace it.
  s.w().frame(0.02);
  EXPECT_NEAR(s.yaw(), 90, 1e-3);
  // A strictly nearer one wins wherever it is listed.
  s.enemy("North", {0, 0, 5.9f});
  s.w().frame(0.02);
  EXPECT_NEAR(s.yaw(), 0, 1e-3);
}

TEST(ShooterLock, EnemiesThatGoOrComeChangeWhoIsFaced) {
  LockScene s;
  GameObject* near = s.enemy("Near", {5, 0, 0});   // east
  s.enemy("Far", {0, 0, 10});                      // north
  GameObject* late = s.enemy("Late", {-3, 0, 0});  // west, asleep until woken
  late->setActive(false);
  s.w().frame(0.02);
  EXPECT_NEAR(s.yaw(), 90, 1e-3);
  near->setActive(false);
  s.w().frame(0.02);
  // Far is faced from 10 units although Late stands only 3 away, because an inactive enemy is
  // passed over.
  EXPECT_NEAR(s.yaw(), 0, 1e-3);
  near->setActive(true);
  s.w().frame(0.02);
  EXPECT_NEAR(s.yaw(), 90, 1e-3);
  // Marked for removal counts as gone at once, and stays gone once removed.
  s.w().destroy(near);
  // The removed enemy must not be faced in this frame or the next: the first covers the mark, the
  // second the time after the object is gone.
  s.w().frame(0.02);
  EXPECT_NEAR(s.yaw(), 0, 1e-3);
  s.w().frame(0.02);
  EXPECT_NEAR(s.yaw(), 0, 1e-3);
  late->setActive(true);
  s.w().frame(0.02);
  // West may read as 270 or as -90. The remainder folds whole turns away: -90 - 270 = -360 gives
  // 0.
  EXPECT_NEAR(std::remainder(s.yaw() - 270.0f, 360.0f), 0, 1e-3);
}

TEST(ShooterLock, EnemyAboveTurnsAboutTheVerticalAxisOnly) {
  for (bool smooth : {false, true}) {
    SCOPED_TRACE(smooth ? "smooth" : "at once");
    LockScene s;
    s.look->useSmoothRotation = smooth;
    s.enemy("Sniper", {-8, 9, 8});  // north-west, high up
    for (int i = 0; i < (smooth ? 300 : 1); ++i) s.w().frame(0.02);
    vec3 e = s.self->eulerAngles();
    EXPECT_NEAR(e.x, 0, 1e-3);
    EXPECT_NEAR(e.z, 0, 1e-3);
    EXPECT_NEAR(std::remainder(e.y - 315.0f, 360.0f), 0, smooth ? 0.5 : 1e-3);
  }
}

TEST(ShooterLock, SmoothTurnEasesByFourTimesTheStep) {
  LockScene s;
  s.look->useSmoothRotation = true;
  s.enemy("E", {10, 0, 0});
  s.w().frame(0.02);
  // One step covers 8% of the quarter turn.
  EXPECT_NEAR(s.yaw(), 90 * 0.08f, 0.05f);
}

TEST(ShooterLock, AlignUpHoldsTheObjectAboveItsFormerParent) {
  test::TestWorld t;
  GameObject* rig = t.w().createObject("Rig");
  rig->setLocalPosition({1, 0, 1});
  GameObject* head = t.w().createObject("Head", rig);
  auto* look = head->addComponent<vlookatenemy>();
  look->detachOnStart = true;
  look->alignUp = true;
  look->height = 2;
  GameObject* e = t.w().createObject("E");
  e->setLocalPosition({5, 0, 1});
  e->addComponent<Enemy>();
  t.prefs.setString("targetlocking", "targetlock");
  t.prefs.setInt("weaponPick", 10);
  t.w().frame(0.02);
  EXPECT_EQ(head->parent(), nullptr);
  EXPECT_EQ(look->parent, rig);
  rig->setLocalPosition({1, 0, 3});
  t.w().frame(0.02);
  EXPECT_NEAR(glm::distance(head->position(), vec3(1, 2, 3)), 0, 1e-4);
}

TEST(ShooterLock, ToggleButtonsStoreTheStateAndSwapTheIcons) {
  test::TestWorld t;
  t.prefs.setString("targetlocking", "targetlock");  // left over from the last level
  GameObject* on = t.w().createObject("LockedIcon");
  GameObject* off = t.w().createObject("UnlockedIcon");
  on->setActive(false);
  auto* lock = t.w().createObject("Lock")->addComponent<lockedenemy>();
  lock->locked = {on, off};
  t.frames(1);
  EXPECT_EQ(t.prefs.getString("targetlocking"), "targetunlocked");
  EXPECT_FALSE(on->activeSelf());
  lock->targetedLocked();
  EXPECT_EQ(t.prefs.getString("targetlocking"), "targetlock");
  EXPECT_TRUE(on->activeSelf());
  EXPECT_FALSE(off->activeSelf());
  lock->targetedUnlocked();
  EXPECT_EQ(t.prefs.getString("targetlocking"), "targetunlocked");
  EXPECT_FALSE(on->activeSelf());
  EXPECT_TRUE(off->activeSelf());
  lock->locked.clear();  // a short list has no effect beyond the store
  lock->targetedLocked();
  EXPECT_EQ(t.prefs.getString("targetlocking"), "targetlock");
}

TEST(ShooterLock, LookAtPlayerWithinSixtyUnits) {
  test::TestWorld t;
  GameObject* player = t.w().createObject("Player");
  player->tag = "Player";
  player->setLocalPosition({0, 0, 60});
  GameObject* turret = t.w().createObject("Turret");
  turret->addComponent<lookatplayer>();
  t.frames(1);
  EXPECT_NEAR(turret->eulerAngles().y, 0, 1e-3);
  EXPECT_NEAR(glm::distance(turret->forward(), vec3(0, 0, 1)), 0, 1e-4);
  player->setPosition({60.01f, 0, 0});
  t.frames(1);
  EXPECT_NEAR(glm::distance(turret->forward(), vec3(0, 0, 1)), 0, 1e-4) << "out of range: keeps facing";
  player->setPosition({0, 30, 30});
  t.frames(1);
  EXPECT_NEAR(glm::distance(turret->forward(), glm::normalize(vec3(0, 1, 1))), 0, 1e-4);
}

}  // namespace
