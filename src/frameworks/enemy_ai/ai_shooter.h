#pragma once
#include <memory>
#include <string>
#include <vector>

#include "engine/component.h"
#include "engine/math.h"
#include "engine/physics/physics.h"
#include "frameworks/enemy_ai/projectiles.h"
#include "platform/random.h"

namespace tz {
class Animator;
class NavWorld;
}  // namespace tz

namespace tz::ai {

enum class AIState { Idle = 0, Patrol, Approach, Aim, Shoot, Reposition, Dead };
const char* stateName(AIState s);

// One enemy: moves on the navmesh in the scene's crowd, looks for its target within a
// sight range and field of view with a line-of-sight ray, closes in, aims, fires bursts
// of projectiles and now and then takes a new position. It stops for good once its
// animation controller says "isDead".
class AIShooter : public Component {
 public:
  static void describe(auto& b) {
    b.field("target", &AIShooter::target)
        .field("targetTag", &AIShooter::targetTag)
        .field("sightRange", &AIShooter::sightRange)
        .field("fieldOfView", &AIShooter::fieldOfView)
        .field("eyeHeight", &AIShooter::eyeHeight)
        .field("aimHeight", &AIShooter::aimHeight)
        .field("walkSpeed", &AIShooter::walkSpeed)
        .field("runSpeed", &AIShooter::runSpeed)
        .field("preferredRange", &AIShooter::preferredRange)
        .field("hunt", &AIShooter::hunt)
        .field("patrolRadius", &AIShooter::patrolRadius)
        .field("idleTime", &AIShooter::idleTime)
        .field("aimTime", &AIShooter::aimTime)
        .field("burstCount", &AIShooter::burstCount)
        .field("burstInterval", &AIShooter::burstInterval)
        .field("burstPause", &AIShooter::burstPause)
        .field("burstsBeforeMove", &AIShooter::burstsBeforeMove)
        .field("repositionRadius", &AIShooter::repositionRadius)
        .field("loseSightTime", &AIShooter::loseSightTime)
        .field("spread", &AIShooter::spread)
        .field("spreadFar", &AIShooter::spreadFar)
        .field("farRange", &AIShooter::farRange)
        .field("spreadMoving", &AIShooter::spreadMoving)
        .field("alertTime", &AIShooter::alertTime)
        .field("muzzle", &AIShooter::muzzle)
        .field("bulletSpeed", &AIShooter::bulletSpeed)
        .field("bulletDamage", &AIShooter::bulletDamage)
        .field("bulletLifetime", &AIShooter::bulletLifetime)
        .field("bulletPush", &AIShooter::bulletPush)
        .field("destroyOnContact", &AIShooter::destroyOnContact)
        .field("ignoreTags", &AIShooter::ignoreTags)
        .field("bulletLife", &AIShooter::bulletLife)
        .field("startLife", &AIShooter::startLife)
        .field("defaultLoss", &AIShooter::defaultLoss)
        .field("defaultOutcome", &AIShooter::defaultOutcome)
        .field("surfaceTags", &AIShooter::surfaceTags)
        .field("surfaceLoss", &AIShooter::surfaceLoss)
        .field("surfaceOutcome", &AIShooter::surfaceOutcome)
        .field("shotSound", &AIShooter::shotSound);
  }
  GameObject* target = nullptr;
  std::string targetTag = "Player";
  float sightRange = 35;
  float fieldOfView = 150;  // degrees, whole cone
  float eyeHeight = 1.6f;
  float aimHeight = 1.25f;  // where on the target to aim, above its feet
  float walkSpeed = 1.8f;
  float runSpeed = 3.6f;
  float preferredRange = 12;
  bool hunt = true;  // knows roughly where the target is from the start
  float patrolRadius = 5;
  float idleTime = 2;
  float aimTime = 0.6f;
  int burstCount = 3;
  float burstInterval = 0.14f;
  float burstPause = 1.4f;
  int burstsBeforeMove = 3;
  float repositionRadius = 6;
  float loseSightTime = 2;
  float spread = 3.5f;  // degrees
  // Aim that is worse far away and at a target on the move: degrees added at farRange
  // (in proportion nearer), and at a target running 4 m/s or more (in proportion slower).
  float spreadFar = 0;
  float farRange = 30;
  float spreadMoving = 0;
  // Seconds added to aimTime when the target is first seen (again, after losing it).
  float alertTime = 0;
  GameObject* muzzle = nullptr;
  float bulletSpeed = 40;
  float bulletDamage = 10;
  float bulletLifetime = 2.5f;
  float bulletPush = 2;
  bool destroyOnContact = true;
  std::vector<std::string> ignoreTags{"Enemy"};
  bool bulletLife = true;
  float startLife = 100;
  float defaultLoss = 100;
  int defaultOutcome = int(BulletOutcome::Destroy);
  std::vector<std::string> surfaceTags;
  std::vector<float> surfaceLoss;
  std::vector<int> surfaceOutcome;
  const AudioClip* shotSound = nullptr;

  void create() override;
  void update() override;
  void onDestroy() override;

  AIState state() const { return state_; }
  bool seesTarget() const { return sees_; }
  bool onNavMesh() const { return agent_ >= 0; }
  int shotsFired() const { return shots_; }
  // Line of sight from the eyes to the target's aim point, within range and view.
  bool canSee() const;

 private:
  void enter(AIState s);
  void perceive();
  void think(float dt, bool hasTarget);
  void moveTo(vec3 p, float speed);
  void hold();
  bool fireHeld() const;
  void face(vec3 point, float dt, float degPerSec);
  void shoot();
  // Into the Shoot state, if the engagement limit lets it fire now.
  bool tryShoot();
  void releaseFire();
  float spreadNow() const;
  vec3 aimPoint() const;
  bool pickPointNear(vec3 center, float radius, vec3& out);
  void syncFromAgent(float dt);

  AIState state_ = AIState::Idle;
  float stateTime_ = 0;
  float perceiveTimer_ = 0;
  float lastSeen_ = 1e9f;  // seconds since the target was last seen
  float repathTimer_ = 0;
  bool repathed_ = false;  // the first re-plan is due at the enemy's own offset
  float shotTimer_ = 0;
  int burstLeft_ = 0;
  int bursts_ = 0;
  int shots_ = 0;
  bool sees_ = false;
  bool alerted_ = false;  // has fired on the target since it was first seen
  bool unreachable_ = false;
  float targetSpeed_ = 0;  // metres a second, smoothed
  vec3 targetWas_{0};
  bool targetTracked_ = false;
  vec3 home_{0};
  vec3 lastKnown_{0};
  int agent_ = -1;
  NavWorld* nav_ = nullptr;
  Animator* anim_ = nullptr;
  std::shared_ptr<ProjectileProfile> profile_;
  RayFilter sight_;  // what the line of sight looks through: itself, its own kind
  Random rng_;       // its own stream: the fight must not shift the game's other draws
};

}  // namespace tz::ai
