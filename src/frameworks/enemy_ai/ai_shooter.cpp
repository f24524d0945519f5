#include "frameworks/enemy_ai/ai_shooter.h"

#include <cmath>

#include "engine/anim_params.h"
#include "engine/nav/nav_world.h"
#include "engine/physics/physics.h"
#include "engine/portable_math.h"
#include "engine/registry.h"
#include "engine/world.h"
#include "frameworks/enemy_ai/damage.h"
#include "frameworks/enemy_ai/engagement.h"
#include "frameworks/enemy_ai/hooks.h"

namespace tz::ai {

static Registrar<AIShooter> reg("AIShooter");

const char* stateName(AIState s) {
  switch (s) {
    case AIState::Idle:
      return "idle";
    case AIState::Patrol:
      return "patrol";
    case AIState::Approach:
      return "approach";
    case AIState::Aim:
      return "aim";
    case AIState::Shoot:
      return "shoot";
    case AIState::Reposition:
      return "reposition";
    case AIState::Dead:
      return "dead";
  }
  return "?";
}

namespace {
using namespace anim_params;
// Seconds between sight tests, each of which may cost a linecast.
constexpr float kPerceiveEvery = 0.15f;
constexpr float kRepathEvery = 0.75f;

float flatAngleDeg(vec3 a, vec3 b) {
  a.y = b.y = 0;
  float la = glm::length(a), lb = glm::length(b);
  if (la < 1e-5f || lb < 1e-5f) return 0;
  return glm::degrees(pmath::acos(glm::clamp(glm::dot(a / la, b / lb), -1.0f, 1.0f)));
}

vec3 flatOf(vec3 v) { return {v.x, 0, v.z}; }

// Walks up the parents, so a hit on a child of the target counts as the target; a null object
// gives false.
bool isPartOf(const GameObject* o, const GameObject* root) {
  for (; o; o = o->parent())
    if (o == root) return true;
  return false;
}
}  // namespace

void AIShooter::create() {
  uint64_t h = 1469598103934665603ull;
  for (unsigned char c : gameObject().name) h = (h ^ c) * 1099511628211ull;
  rng_.seed(h ^ (world().seed() * 0x9e3779b97f4a7c15ull));
  if (!target && !targetTag.empty()) target = world().findWithTag(targetTag);
  anim_ = gameObject().getComponent<Animator>();
  home_ = gameObject().position();
  perceiveTimer_ = rng_.rangef(0, kPerceiveEvery);
  sight_.ignore.push_back(&gameObject());
  sight_.ignoreTags = ignoreTags;
  AIProjectiles::prepare(world());

  auto prof = std::make_shared<ProjectileProfile>();
  prof->speed = bulletSpeed;
  prof->damage = bulletDamage;
  prof->lifetime = bulletLifetime;
  prof->pushForce = bulletPush;
  prof->destroyOnContact = destroyOnContact;
  prof->ignoreTags = ignoreTags;
  prof->bulletLife = bulletLife;
  prof->startLife = startLife;
  prof->defaultLoss = defaultLoss;
  prof->defaultOutcome = BulletOutcome(defaultOutcome);
  prof->surfaceTags = surfaceTags;
  prof->surfaceLoss = surfaceLoss;
  prof->surfaceOutcome = surfaceOutcome;
  prof->layerMask = kShotMask;
  profile_ = std::move(prof);

  nav_ = &world().system<NavWorld>();
  NavCrowd& crowd = nav_->crowd();
  vec3 onMesh;
  // Off the navmesh the enemy keeps its place and still fights from there.
  if (nav_->mesh().valid() && nav_->mesh().nearestPoint(home_, onMesh, {1.5f, 2.5f, 1.5f})) {
    NavAgentSettings s;
    s.radius = 0.4f;
    s.speed = walkSpeed;
    agent_ = crowd.addAgent(onMesh, s);
    if (agent_ >= 0) gameObject().setPosition(onMesh);
  }
  enter(hunt && target ? AIState::Approach : AIState::Idle);
}

void AIShooter::onDestroy() {
  releaseFire();
  if (agent_ >= 0 && nav_) nav_->crowd().removeAgent(agent_);
  agent_ = -1;
}

void AIShooter::enter(AIState s) {
  if (state_ == AIState::Shoot && s != AIState::Shoot) releaseFire();
  state_ = s;
  stateTime_ = 0;
  if (s == AIState::Shoot) {
    burstLeft_ = burstCount;
    shotTimer_ = 0;
  }
}

void AIShooter::update() {
  const float dt = float(world().clock().deltaTime());
  if (dt <= 0 || state_ == AIState::Dead) return;
  if (anim_ && anim_->getBool(kIsDead)) {
    if (agent_ >= 0) nav_->crowd().removeAgent(agent_);
    agent_ = -1;
    enter(AIState::Dead);
    anim_->setBool(kAim, false);
    anim_->velocity = vec3(0);
    return;
  }
  if (target && target->destroyed()) target = nullptr;
  if (!target && !targetTag.empty()) target = world().findWithTag(targetTag);
  // A target that is gone from the scene (dead, hidden) is no longer hunted.
  GameObject* hunted = target && target->activeInHierarchy() ? target : nullptr;
  if (agent_ >= 0)
    nav_->crowd().setViewDistance(agent_,
                                  hunted ? glm::length(hunted->position() - gameObject().position()) : 1e9f);

  syncFromAgent(dt);
  if (hunted) {
    const vec3 p = hunted->position();
    if (targetTracked_)
      targetSpeed_ += (glm::length(flatOf(p - targetWas_)) / dt - targetSpeed_) * std::min(1.0f, dt * 4);
    targetWas_ = p;
    targetTracked_ = true;
  }
  stateTime_ += dt;
  lastSeen_ += dt;
  perceiveTimer_ -= dt;
  if (perceiveTimer_ <= 0) {
    perceiveTimer_ += kPerceiveEvery;
    perceive();
  }
  if (!hunted && state_ != AIState::Idle && state_ != AIState::Patrol) {
    hold();
    enter(AIState::Idle);
  }
  think(dt, hunted != nullptr);

  if (anim_) {
    const bool aiming = state_ == AIState::Aim || state_ == AIState::Shoot;
    anim_->setBool(kAim, aiming);
    anim_->setBool(kGrounded, true);
    anim_->setBool(kCover, false);
    anim_->setBool(kCrouch, state_ == AIState::Shoot && burstLeft_ == 0 && bursts_ % 2 == 1);
  }
}

void AIShooter::perceive() {
  sees_ = canSee();
  // Out of sight long enough, the target takes it by surprise again.
  if (!sees_ && lastSeen_ > 5) alerted_ = false;
  if (sees_) {
    lastSeen_ = 0;
    lastKnown_ = target->position();
  }
}

vec3 AIShooter::aimPoint() const { return target ? target->position() + kUp * aimHeight : vec3(0); }

// The cheap tests run first and the linecast last. fieldOfView is the whole cone, so 120 allows 60
// degrees to either side, measured flat, while the range is measured in three dimensions from eye
// to aim point.
bool AIShooter::canSee() const {
  if (!target || !target->activeInHierarchy()) return false;
  const vec3 eye = gameObject().position() + kUp * eyeHeight;
  const vec3 to = aimPoint();
  const vec3 d = to - eye;
  const float dist = glm::length(d);
  if (dist > sightRange) return false;
  if (flatAngleDeg(gameObject().forward(), d) > fieldOfView * 0.5f) return false;
  RayHit hit;
  auto& physics = world().system<PhysicsWorld>();
  if (!physics.linecast(eye, to, hit, kShotMask, false, &sight_)) return true;
  return isPartOf(hit.object, target);
}

void AIShooter::think(float dt, bool hasTarget) {
  const vec3 pos = gameObject().position();
  const float dist = target ? glm::length(target->position() - pos) : 1e9f;
  switch (state_) {
    case AIState::Idle:
      hold();
      if (sees_)
        enter(dist <= preferredRange ? AIState::Aim : AIState::Approach);
      else if (stateTime_ > idleTime) {
        if (hunt && hasTarget)
          enter(AIState::Approach);
        else {
          vec3 p;
          if (pickPointNear(home_, patrolRadius, p)) {
            moveTo(p, walkSpeed);
            enter(AIState::Patrol);
          } else {
            stateTime_ = 0;
          }
        }
      }
      break;
    case AIState::Patrol: {
      vec3 goal;
      const bool arrived =
          agent_ < 0 || !nav_->crowd().target(agent_, goal) || glm::length(goal - pos) < 0.6f;
      if (sees_)
        enter(dist <= preferredRange ? AIState::Aim : AIState::Approach);
      else if (arrived || stateTime_ > 10)
        enter(AIState::Idle);
      break;
    }
    case AIState::Approach: {
      if (!target) {
        enter(AIState::Idle);
        break;
      }
      if (sees_ && (dist <= preferredRange || unreachable_)) {
        hold();
        enter(AIState::Aim);
        break;
      }
      repathTimer_ -= dt;
      if (repathTimer_ <= 0) {
        repathTimer_ = unreachable_ ? 2.0f : kRepathEvery;
        // Enemies that set off together would re-plan in the same frame ever after: the
        // first wait is cut short by an offset of their own, so that they take turns.
        if (!repathed_ && agent_ >= 0) repathTimer_ *= 0.5f + 0.0625f * float(agent_ & 7);
        repathed_ = true;
        const vec3 want = hunt || sees_ ? target->position() : lastKnown_;
        // On its way to about the same place already: the path it has still serves.
        vec3 goal;
        if (unreachable_ || agent_ < 0 || !nav_->crowd().target(agent_, goal) || glm::length(goal - want) > 1)
          moveTo(want, runSpeed);
      }
      break;
    }
    case AIState::Aim:
      hold();
      face(aimPoint(), dt, 360);
      if (stateTime_ >= aimTime + (alerted_ ? 0 : alertTime) && !fireHeld()) {
        if (sees_)
          tryShoot();
        else if (lastSeen_ > loseSightTime)
          enter(AIState::Approach);
      }
      break;
    case AIState::Shoot:
      hold();
      face(aimPoint(), dt, 540);
      if (fireHeld()) {
        enter(AIState::Aim);
      } else if (burstLeft_ > 0) {
        shotTimer_ -= dt;
        if (shotTimer_ <= 0) {
          shoot();
          --burstLeft_;
          shotTimer_ += burstInterval;
          if (burstLeft_ == 0) {
            stateTime_ = 0;
            // Done with this burst: another may fire during the pause.
            releaseFire();
          }
        }
      } else if (stateTime_ >= burstPause) {
        ++bursts_;
        // Cut off from the target: keep this place rather than wander the island.
        if (bursts_ >= burstsBeforeMove && agent_ >= 0 && !unreachable_) {
          bursts_ = 0;
          vec3 p;
          if (pickPointNear(pos, repositionRadius, p)) {
            moveTo(p, runSpeed);
            if (!unreachable_) {
              enter(AIState::Reposition);
              break;
            }
          }
        }
        if (!sees_ && lastSeen_ > loseSightTime)
          enter(AIState::Approach);
        else if (!sees_ || !tryShoot())
          enter(AIState::Aim);
      }
      break;
    case AIState::Reposition: {
      vec3 goal;
      const bool arrived =
          agent_ < 0 || !nav_->crowd().target(agent_, goal) || glm::length(goal - pos) < 0.6f;
      if (arrived || stateTime_ > 5) enter(sees_ ? AIState::Aim : AIState::Approach);
      break;
    }
    case AIState::Dead:
      break;
  }
}

bool AIShooter::pickPointNear(vec3 center, float radius, vec3& out) {
  if (agent_ < 0) return false;
  for (int tries = 0; tries < 4; ++tries) {
    const float a = rng_.rangef(0, 6.2831853f);
    const float r = rng_.rangef(radius * 0.4f, radius);
    vec3 p = center + vec3(pmath::cos(a) * r, 0, pmath::sin(a) * r);
    vec3 snapped;
    if (nav_->mesh().nearestPoint(p, snapped, {1, 2, 1})) {
      out = snapped;
      return true;
    }
  }
  return false;
}

void AIShooter::moveTo(vec3 p, float speed) {
  if (agent_ < 0) {
    unreachable_ = true;
    return;
  }
  // Only asks whether the goal is reachable: one path kept for its storage, not one per call.
  static thread_local NavPath path;
  const vec3 from = nav_->crowd().position(agent_);
  // A goal the navmesh cannot reach: keep this place and fight from here.
  if (!nav_->mesh().findPath(from, p, path) || !path.complete) {
    unreachable_ = true;
    hold();
    return;
  }
  unreachable_ = false;
  nav_->crowd().setSpeed(agent_, speed);
  nav_->crowd().setTarget(agent_, p);
}

void AIShooter::releaseFire() {
  // Found, not made: a world that is closing may have dropped it already.
  if (auto* e = world().findSystem<Engagement>()) e->release(this);
}

bool AIShooter::tryShoot() {
  if (!Engagement::of(world()).take(this)) return false;
  enter(AIState::Shoot);
  alerted_ = true;
  return true;
}

float AIShooter::spreadNow() const {
  const float dist = target ? glm::length(target->position() - gameObject().position()) : 0;
  const float far = farRange > 0 ? std::min(dist / farRange, 1.0f) : 1.0f;
  return spread + spreadFar * far + spreadMoving * std::min(targetSpeed_ / 4.0f, 1.0f);
}

bool AIShooter::fireHeld() const {
  const auto& holdFire = Hooks::of(world()).holdFire;
  return holdFire && holdFire();
}

void AIShooter::hold() {
  if (agent_ >= 0) nav_->crowd().stop(agent_);
}

void AIShooter::face(vec3 point, float dt, float degPerSec) {
  vec3 d = point - gameObject().position();
  d.y = 0;
  if (glm::length(d) < 1e-3f) return;
  const quat want = lookRotation(glm::normalize(d));
  const quat now = gameObject().rotation();
  const float angle = glm::degrees(quatAngle(glm::inverse(now) * want));
  if (angle < 1e-2f) return;
  gameObject().setRotation(slerpClamped(now, want, std::min(1.0f, degPerSec * dt / angle)));
}

// While there is an agent the crowd owns the position, and a move made directly on the object is
// overwritten here.
void AIShooter::syncFromAgent(float dt) {
  if (agent_ < 0) {
    if (anim_) anim_->velocity = vec3(0);
    return;
  }
  NavCrowd& crowd = nav_->crowd();
  gameObject().setPosition(crowd.position(agent_));
  const vec3 v = crowd.velocity(agent_);
  if (anim_) anim_->velocity = v;
  // In these states think turns the enemy to its target; facing the walking direction as well
  // would pull against that.
  const bool aiming = state_ == AIState::Aim || state_ == AIState::Shoot;
  if (!aiming && glm::length(vec3(v.x, 0, v.z)) > 0.3f) face(gameObject().position() + v, dt, 300);
}

void AIShooter::shoot() {
  if (!target) return;
  const vec3 origin =
      alive(muzzle) ? muzzle->position()
                    : gameObject().position() + kUp * (eyeHeight - 0.2f) + gameObject().forward() * 0.6f;
  vec3 dir = aimPoint() - origin;
  if (glm::length(dir) < 1e-3f) return;
  dir = glm::normalize(dir);
  // Spread: a small random turn about the vertical and the sideways axes.
  const float sp = spreadNow();
  const float yaw = glm::radians(rng_.rangef(-sp, sp));
  const float pitch = glm::radians(rng_.rangef(-sp, sp) * 0.5f);
  vec3 side = glm::cross(kUp, dir);
  if (glm::length(side) < 1e-4f) side = kRight;
  dir = angleAxis(pitch, glm::normalize(side)) * (angleAxis(yaw, kUp) * dir);
  AIProjectiles::of(world()).fire(&gameObject(), origin, dir, profile_);
  ++shots_;
  if (anim_) anim_->setTrigger(kShoot);
  if (shotSound) world().audio().playAtPoint(*shotSound, origin, 0.5f);
}

}  // namespace tz::ai
