// The enemy-AI framework: projectiles, bullet life, ragdolls and the game's two rules in it.
#include "frameworks/enemy_ai/ai_shooter.h"

#include <gtest/gtest.h>

#include "engine/nav/nav_world.h"
#include "engine/physics/physics.h"
#include "engine/prefs.h"
#include "frameworks/enemy_ai/damage.h"
#include "frameworks/enemy_ai/engagement.h"
#include "frameworks/enemy_ai/hooks.h"
#include "frameworks/enemy_ai/projectiles.h"
#include "state/selected_level.h"
#include "support/test_world.h"

namespace tz {
namespace {

using ai::AIProjectiles;
using ai::ProjectileProfile;

// A wall at z = 10, a crate at z = 5, an ally tagged "Enemy" at z = 2, and a player
// figure at x = 20 with a ragdoll body part; the shooter stands at the origin.
const char* kRange = R"({"objects": [
  {"name": "Wall", "tag": "Wall", "position": [0, 1, 10], "scale": [20, 4, 1], "components": [{"class": "BoxCollider"}, {"class": "AICharacterHealth"}]},
  {"name": "Crate", "tag": "Crate", "position": [-4, 1, 5], "components": [{"class": "BoxCollider"}, {"class": "AICharacterHealth"}]},
  {"name": "Ally", "tag": "Enemy", "position": [0.5, 1, 3], "components": [{"class": "BoxCollider"}, {"class": "AICharacterHealth"}]},
  {"name": "Shooter", "position": [0, 1, 0], "components": [{"class": "BoxCollider", "size": [2, 2, 2]}],
   "children": [{"name": "Arm", "position": [0, 0, 0.5], "components": [{"class": "SphereCollider"}]}]},
  {"name": "Player", "layer": 8, "position": [20, 0, 0],
   "components": [{"class": "CapsuleCollider", "center": [0, 1, 0]}, {"class": "AICharacterHealth", "immortal": true}, {"class": "AIRagdoll"}],
   "children": [{"name": "Torso", "layer": 9, "position": [0, 1.2, 0], "components": [{"class": "BoxCollider"}, {"class": "AIRagdollPart"}]}]},
  {"name": "Pool", "components": [{"class": "AIProjectiles", "tracers": 2}]}
]})";

struct Range {
  test::TestWorld t;
  Range() {
    t.load(kRange);
    t.frames(1);
    t.prefs.setFloat("curHealth", 100);
  }
  AIProjectiles& pool() { return *t.w().findComponent<AIProjectiles>(); }
  GameObject* obj(const char* n) { return t.w().find(n); }
  int damaged(const char* n) { return obj(n)->getComponent<ai::AICharacterHealth>()->damageTaken; }
  std::shared_ptr<ProjectileProfile> profile() {
    auto p = std::make_shared<ProjectileProfile>();
    p->ignoreTags = {"Enemy"};
    p->layerMask = ai::kShotMask;
    p->surfaceTags = {"Crate", "Wall"};
    p->surfaceLoss = {45, 30};
    p->surfaceOutcome = {int(ai::BulletOutcome::PassThrough), int(ai::BulletOutcome::Ricochet)};
    return p;
  }
  void fire(vec3 from, vec3 dir, std::shared_ptr<ProjectileProfile> p) {
    pool().fire(obj("Shooter"), from, dir, p);
  }
  float health() { return t.prefs.getFloat("curHealth"); }
};

TEST(LevelProjectiles, ContactCostDependsOnDestroyOnContactAndBulletLife) {
  struct Case {
    bool destroyOnContact, bulletLife;
    float cost;
  } cases[] = {{true, true, 0.4f}, {true, false, 0}, {false, true, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.destroyOnContact) + "/" + std::to_string(c.bulletLife));
    Range r;
    auto p = r.profile();
    p->surfaceTags.clear();  // the wall destroys: default loss takes all life
    p->destroyOnContact = c.destroyOnContact;
    p->bulletLife = c.bulletLife;
    p->lifetime = 1;
    r.fire(vec3(0, 1, 1.2f), vec3(0, 0, 1), p);
    r.t.frames(90);
    EXPECT_NEAR(r.health(), 100 - c.cost, 1e-4);
    EXPECT_GE(r.damaged("Wall"), 1);  // every kind damages what it hits
    EXPECT_EQ(r.pool().inFlight(), 0);
  }
}

TEST(LevelProjectiles, IgnoredTagsAndTheShootersOwnPartsAreSkipped) {
  Range r;
  // From inside the shooter's own body and arm, through the ally, to the wall.
  r.fire(vec3(0.5f, 1, 0.5f), vec3(0, 0, 1), r.profile());
  r.t.frames(60);
  EXPECT_EQ(r.damaged("Ally"), 0);
  EXPECT_EQ(r.damaged("Wall"), 1);
  EXPECT_NEAR(r.health(), 99.6f, 1e-4);
}

TEST(LevelProjectiles, BulletLifePassesThroughCratesAndRicochetsOffWalls) {
  Range r;
  // Through the crate (life 100 - 45), then the wall (55 - 30): a ricochet back the way it came.
  r.fire(vec3(-4, 1, 1.2f), vec3(0, 0, 1), r.profile());
  r.t.frames(12);
  EXPECT_EQ(r.damaged("Crate"), 1);
  EXPECT_EQ(r.damaged("Wall"), 1);
  EXPECT_NEAR(r.health(), 99.2f, 1e-4);
  ASSERT_EQ(r.pool().inFlight(), 1);
  for (auto& p : r.pool().pool()) {
    if (p.live) {
      EXPECT_LT(p.vel.z, 0);
    }
  }
  // Back through the crate: 25 - 45 leaves no life, so it is destroyed there.
  r.t.frames(30);
  EXPECT_EQ(r.damaged("Crate"), 2);
  EXPECT_EQ(r.pool().inFlight(), 0);
  EXPECT_NEAR(r.health(), 98.8f, 1e-4);
}

TEST(LevelRagdoll, AcceptedHitCostsByTheSelectedLevel) {
  const std::pair<int, float> table[] = {{0, 5}, {2, 5}, {3, 7}, {5, 7}, {6, 10}, {30, 10}};
  for (auto [level, cost] : table) {
    SCOPED_TRACE("level " + std::to_string(level));
    Range r;
    SelectedLevel::value() = level;
    r.fire(vec3(14, 1.2f, 0), vec3(1, 0, 0), r.profile());
    r.t.frames(30);
    // The ragdoll rule, then the projectile rule of the same hit.
    EXPECT_NEAR(r.health(), 100 - cost - 0.4f, 1e-4);
    EXPECT_EQ(r.damaged("Player"), 1);
  }
}

TEST(LevelRagdoll, BusyWindowLetsOneHitThroughPerFifthOfASecond) {
  Range r;
  SelectedLevel::value() = 1;
  auto p = r.profile();
  r.fire(vec3(14, 1.2f, 0), vec3(1, 0, 0), p);
  r.fire(vec3(14, 1.2f, 0.1f), vec3(1, 0, 0), p);
  r.t.frames(30);
  EXPECT_NEAR(r.health(), 100 - 5 - 0.8f, 1e-4);
  r.fire(vec3(14, 1.2f, 0), vec3(1, 0, 0), p);
  r.t.frames(30);
  EXPECT_NEAR(r.health(), 100 - 10 - 1.2f, 1e-4);
}

TEST(LevelRagdoll, NoCostWhenNotRagdolledOrTheCharacterIsDead) {
  for (int variant = 0; variant < 2; ++variant) {
    Range r;
    GameObject* pl = r.obj("Player");
    if (variant == 0)
      pl->getComponent<ai::AIRagdoll>()->state = ai::RagdollState::Animated;
    else {
      auto* ch = pl->getComponent<ai::AICharacterHealth>();
      ch->immortal = false;
      ch->health = 0;
    }
    r.fire(vec3(14, 1.2f, 0), vec3(1, 0, 0), r.profile());
    r.t.frames(30);
    EXPECT_NEAR(r.health(), 99.6f, 1e-4) << variant;
  }
}

TEST(LevelProjectiles, PoolStaysBoundedAndEmptiesByLifetime) {
  Range r;
  auto p = r.profile();
  p->lifetime = 0.5f;
  p->layerMask = 0;  // hits nothing
  for (int i = 0; i < 2000; ++i) r.fire(vec3(0, 30, 0), vec3(0, 1, 0), p);
  EXPECT_EQ(r.pool().inFlight(), r.pool().capacity);
  r.t.frames(40);
  EXPECT_EQ(r.pool().inFlight(), 0);
}

TEST(LevelEnemyAI, WalledOffEnemyHoldsItsPlaceAndStillShoots) {
  test::TestWorld t;
  // The enemy stands on a tower the navmesh cannot leave; the player is on the ground, in view.
  t.load(R"({"objects": [
    {"name": "Ground", "position": [0, -0.5, 0], "scale": [60, 1, 60], "components": [{"class": "BoxCollider"}]},
    {"name": "Tower", "position": [0, 2, 0], "scale": [4, 4, 4], "components": [{"class": "BoxCollider"}]},
    {"name": "Player", "tag": "Player", "layer": 8, "position": [0, 0, -14],
     "components": [{"class": "CapsuleCollider", "center": [0, 1, 0]}, {"class": "Rigidbody", "isKinematic": true},
                    {"class": "AICharacterHealth", "immortal": true}, {"class": "AIRagdoll"}],
     "children": [{"name": "Torso", "layer": 9, "position": [0, 1.2, 0], "components": [{"class": "BoxCollider"}, {"class": "AIRagdollPart"}]}]},
    {"name": "Enemy", "tag": "Enemy", "position": [0, 4, 0], "rotation": [0, 180, 0],
     "components": [{"class": "Animator"}, {"class": "AIShooter"}]}
  ]})");
  t.frames(1);
  auto* ai = t.w().find("Enemy")->getComponent<ai::AIShooter>();
  const vec3 start = t.w().find("Enemy")->position();
  t.frames(600);
  EXPECT_LT(glm::length(t.w().find("Enemy")->position() - start), 0.5f);
  EXPECT_GT(ai->shotsFired(), 3);
  EXPECT_LT(t.prefs.getFloat("curHealth"), 0);  // never set to 100 here: hits only lower it
}

// Three enemies on towers the navmesh cannot leave, all in view of the player.
const char* kThreeTowers = R"({"objects": [
  {"name": "Ground", "position": [0, -0.5, 0], "scale": [60, 1, 60], "components": [{"class": "BoxCollider"}]},
  {"name": "Player", "tag": "Player", "layer": 8, "position": [0, 0, -14],
   "components": [{"class": "CapsuleCollider", "center": [0, 1, 0]}, {"class": "Rigidbody", "isKinematic": true},
                  {"class": "AICharacterHealth", "immortal": true}, {"class": "AIRagdoll"}],
   "children": [{"name": "Torso", "layer": 9, "position": [0, 1.2, 0], "components": [{"class": "BoxCollider"}, {"class": "AIRagdollPart"}]}]},
  {"name": "Tower0", "position": [-6, 2, 0], "scale": [3, 4, 3], "components": [{"class": "BoxCollider"}]},
  {"name": "Enemy0", "tag": "Enemy", "position": [-6, 4, 0], "rotation": [0, 180, 0],
   "components": [{"class": "Animator"}, {"class": "AIShooter"}]},
  {"name": "Tower1", "position": [0, 2, 0], "scale": [3, 4, 3], "components": [{"class": "BoxCollider"}]},
  {"name": "Enemy1", "tag": "Enemy", "position": [0, 4, 0], "rotation": [0, 180, 0],
   "components": [{"class": "Animator"}, {"class": "AIShooter"}]},
  {"name": "Tower2", "position": [6, 2, 0], "scale": [3, 4, 3], "components": [{"class": "BoxCollider"}]},
  {"name": "Enemy2", "tag": "Enemy", "position": [6, 4, 0], "rotation": [0, 180, 0],
   "components": [{"class": "Animator"}, {"class": "AIShooter"}]}
]})";

// Ten seconds of the three firing at the player: each enemy's bursts (shots at most
// 0.2 s apart) as frame spans, and how often two enemies' bursts overlapped.
struct Fight {
  int overlaps = 0;
  std::vector<int> shots;
};
Fight fightOnTowers(int limit, bool holdFire = false) {
  test::TestWorld t;
  t.load(kThreeTowers);
  ai::Engagement::of(t.w()).setLimit(limit);
  if (holdFire) ai::Hooks::of(t.w()).holdFire = [] { return true; };
  t.frames(1);
  auto enemies = t.w().findComponents<ai::AIShooter>();
  std::vector<std::vector<std::pair<int, int>>> bursts(enemies.size());
  std::vector<int> before(enemies.size(), 0);
  for (int frame = 0; frame < 600; ++frame) {
    t.frames(1);
    for (size_t e = 0; e < enemies.size(); ++e) {
      if (enemies[e]->shotsFired() == before[e]) continue;
      before[e] = enemies[e]->shotsFired();
      auto& b = bursts[e];
      if (!b.empty() && frame - b.back().second <= 12)
        b.back().second = frame;
      else
        b.push_back({frame, frame});
    }
  }
  Fight f;
  for (size_t a = 0; a < enemies.size(); ++a)
    for (size_t c = a + 1; c < enemies.size(); ++c)
      for (auto [s1, e1] : bursts[a])
        for (auto [s2, e2] : bursts[c]) f.overlaps += s1 < e2 && s2 < e1;
  for (auto* e : enemies) f.shots.push_back(e->shotsFired());
  return f;
}

TEST(LevelEnemyAI, EngagementLimitTakesTurnsAndHoldFireStopsEveryShot) {
  EXPECT_GT(fightOnTowers(0).overlaps, 0);
  const Fight one = fightOnTowers(1);
  EXPECT_EQ(one.overlaps, 0);
  // Turns, not one enemy keeping the place: every one of them fires.
  for (int shots : one.shots) EXPECT_GT(shots, 0);
  for (int shots : fightOnTowers(0, true).shots) EXPECT_EQ(shots, 0);
}

}  // namespace
}  // namespace tz
