#include "app/autoplay.h"

#include <algorithm>
#include <cmath>
#include <iomanip>
#include <iostream>
#include <map>
#include <memory>
#include <sstream>
#include <vector>

#include "app/cover_spot.h"
#include "app/game.h"
#include "app/line_of_fire.h"
#include "engine/animator.h"
#include "engine/nav/nav_world.h"
#include "engine/physics/physics.h"
#include "engine/portable_math.h"
#include "engine/prefs.h"
#include "engine/registry.h"
#include "engine/scene_service.h"
#include "frameworks/shooter/aim_behaviour.h"
#include "frameworks/shooter/cover_behaviour.h"
#include "frameworks/shooter/interactive_weapon.h"
#include "frameworks/shooter/orbit_camera.h"
#include "frameworks/shooter/shoot_behaviour.h"
#include "level/enemy_health.h"
#include "state/keys.h"

namespace tz {
namespace {

using shooter::AimBehaviour;
using shooter::CoverBehaviour;
using shooter::InteractiveWeapon;
using shooter::OrbitCamera;
using shooter::ShootBehaviour;

constexpr double kGiveUpWithoutProgress = 60;  // game seconds without a hit or a kill
constexpr double kGiveUpUnarmed = 30;
constexpr double kLevelTimeLimit = 180;
constexpr float kEngageRange = 45;
constexpr float kMaxTurn = 20;  // degrees of look a frame, about what a thumb does

float wrap180(float a) { return std::remainder(a, 360.0f); }
vec3 flat(vec3 v) { return {v.x, 0, v.z}; }

bool isEnemyAlive(const GameObject& e) {
  if (!e.activeInHierarchy()) return false;
  if (auto* a = e.getComponentInChildren<Animator>(); a && a->getBool("isDead")) return false;
  return true;
}

bool partOf(const GameObject* o, const GameObject* root) {
  for (; o; o = o->parent())
    if (o == root) return true;
  return false;
}

}  // namespace

HeadlessInput* Autoplay::controls() {
  if (HeadlessInput* in = game_.headlessInput()) return in;
  if (!own_) own_ = std::make_unique<HeadlessInput>();
  return own_.get();
}

void Autoplay::setAxis(const char* name, float v) { controls()->setAxis(name, v); }

void Autoplay::setLook(float x, float y) { controls()->setLook(x, y); }

void Autoplay::press(const char* name) {
  setAxis(name, 1);
  pressed_.push_back(name);
}

void Autoplay::stopAiming() {
  setAxis("Aim", 0);
  aiming_ = false;
}

void Autoplay::releaseAll() {
  for (const char* a :
       {"Horizontal", "Vertical", "Aim", "Fire1", "Pick", "Reload", "Sprint", "Cover", "Crouch", "Drop"})
    setAxis(a, 0);
  setLook(0, 0);
  aiming_ = false;
}

bool Autoplay::kindFromName(const std::string& name, Kind& out) {
  if (name == "default") return out = Kind::Default, true;
  if (name == "human") return out = Kind::Human, true;
  return false;
}

void Autoplay::setKind(Kind k, uint64_t seed) {
  kind_ = k;
  rng_.seed(seed * 0x9e3779b97f4a7c15ull + 7);
}

void Autoplay::setEnabled(bool on) {
  if (enabled_ && !on) releaseAll();
  enabled_ = on;
  if (InputSeat* seat = game_.inputOverride()) seat->set(on ? controls() : nullptr);
}

void Autoplay::resetLevel() {
  gaveUp_ = false;
  reason_.clear();
  path_ = {};
  pathAt_ = 0;
  pathGoal_ = vec3(1e9f);
  stuckCount_ = 0;
  lastEnemies_ = -1;
  lastHits_ = 0;
  lastHealth_ = 100;
  started_ = false;
  unarmedSince_ = -1;
  seenAt_.clear();
  fireAt_.clear();
  inCoverSince_ = -1;
  coverBrokenUntil_ = 0;
  badWallUntil_ = 0;
  haveSpot_ = false;
  sightings_.clear();
  scanTurned_ = 0;
  wanderUntil_ = 0;
  aimedEnemy_ = nullptr;
  aim_.stop();
  target_ = nullptr;
  state_ = State::FindWeapon;
}

GameObject* Autoplay::nearestEnemy(View& v, vec3 from, bool& visible, vec3& aimPoint) {
  World& w = *v.w;
  visible = false;
  GameObject* best = nullptr;
  float bestD = 1e30f;
  GameObject* bestSeen = nullptr;
  float bestSeenD = 1e30f;
  GameObject* bestShot = nullptr;
  float bestShotD = 1e30f;
  auto& phys = w.system<PhysicsWorld>();
  RayFilter f;
  f.ignore.push_back(v.player);
  // Lines of fire are worked out for the aim view, where the shots are fired from.
  auto* aim = v.player->getComponent<AimBehaviour>();
  const vec3 piv = aim ? aim->aimPivotOffset : v.cam->targetPivotOffset();
  const vec3 off = aim ? aim->aimCamOffset : v.cam->targetCamOffset();
  const float swing = aim ? aim->aimPitchSwing : 1.0f;
  for (Enemy* e : w.findComponents<Enemy>()) {
    GameObject& o = e->gameObject();
    if (!isEnemyAlive(o)) continue;
    // The chest: over low walls, still inside the body.
    vec3 p = o.position() + vec3(0, 1.45f, 0);
    float d = glm::distance(from, p);
    if (d < bestD) bestD = d, best = &o;
    if (d > kEngageRange) continue;
    RayHit hit;
    if (phys.raycast(from, p - from, d + 1, hit, shooter::kDefaultShotMask, false, &f) &&
        partOf(hit.object, &o))
      seenAt_[&o] = now_;
    // A glimpse counts for a moment: rays flicker on moving bodies and corners.
    auto it = seenAt_.find(&o);
    if (it == seenAt_.end() || now_ - it->second > 0.3) continue;
    // The one in the sights keeps its place unless another is clearly nearer.
    if (&o == target_) d -= 4;
    if (d < bestSeenD) bestSeenD = d, bestSeen = &o;
    Line& line = fireAt_[&o];
    if (lineOfFire(w, *v.cam, piv, off, swing, o, uint32_t(v.shoot->shotMask), line.point, line.lens))
      line.at = now_;
    if (now_ - line.at <= 0.3 && d < bestShotD) bestShotD = d, bestShot = &o;
  }
  target_ = bestShot;
  if (bestShot) {
    visible = true;
    const Line& line = fireAt_[bestShot];
    aimPoint = line.point;
    v.lens = line.lens;
    v.haveLens = true;
    return bestShot;
  }
  // Seen but out of the line of fire: walk on towards it.
  if (bestSeen) best = bestSeen;
  if (best) aimPoint = best->position() + vec3(0, 1.45f, 0);
  return best;
}

GameObject* Autoplay::nearestSeen(World& w, View& v, bool& visible, vec3& aimPoint) {
  visible = false;
  GameObject* bestSeen = nullptr;
  float bestSeenD = 1e30f;
  const GameObject* last = nullptr;
  double lastAt = -1;
  for (Enemy* e : w.findComponents<Enemy>()) {
    GameObject& o = e->gameObject();
    if (!isEnemyAlive(o)) continue;
    const vec3 p = o.position() + vec3(0, 1.45f, 0);
    if (onScreen(w, *v.cam, v.player, o, p, limits_) ||
        onScreen(w, *v.cam, v.player, o, o.position() + vec3(0, 1.75f, 0), limits_)) {
      Sighting& s = sightings_[&o];
      if (s.first < 0) s.first = now_;
      if (s.last < 0 || now_ - s.last > limits_.forgetAfter) {
        s.since = now_;
        s.readyAt = now_ + limits_.reaction + rng_.rangef(0, float(limits_.reactionSpread));
      }
      if (now_ - s.last > limits_.forgetAfter) scanTurned_ = 0;
      s.last = now_;
      s.where = o.position();
      s.searched = false;
    }
    auto it = sightings_.find(&o);
    if (it == sightings_.end()) continue;
    if (it->second.last > lastAt && !it->second.searched) lastAt = it->second.last, last = &o;
    // In view just now (a flicker at a corner still counts for a moment).
    if (now_ - it->second.last > 0.2) continue;
    float d = glm::distance(v.player->position(), o.position());
    if (&o == target_) d -= 4;
    if (d < bestSeenD) bestSeenD = d, bestSeen = &o;
  }
  // Another target: the sights come down and go up again once it is taken in.
  if (bestSeen != target_) stopAiming();
  target_ = bestSeen;
  if (bestSeen) {
    visible = true;
    aimPoint = bestSeen->position() + vec3(0, 1.45f, 0);
    return bestSeen;
  }
  // Out of sight: where the last one seen was standing, until the bot has been there.
  if (last) {
    aimPoint = sightings_[last].where + vec3(0, 1.45f, 0);
    return const_cast<GameObject*>(last);
  }
  return nullptr;
}

bool Autoplay::foesCentre(World& w, vec3& centre) const {
  vec3 sum{0};
  int n = 0;
  for (Enemy* e : w.findComponents<Enemy>()) {
    const GameObject& o = e->gameObject();
    if (!isEnemyAlive(o)) continue;
    if (kind_ == Kind::Human) {
      auto it = sightings_.find(&o);
      if (it == sightings_.end() || now_ - it->second.last > 10) continue;
      sum += it->second.where;
    } else {
      sum += o.position();
    }
    ++n;
  }
  if (n == 0) return false;
  centre = sum / float(n);
  return true;
}

bool Autoplay::coverSpot(World& w, vec3 from, float health, vec3& spot, vec3& wall) {
  // Where the living enemies are, on average.
  vec3 foes;
  if (!foesCentre(w, foes)) return false;
  walls_.clear();
  for (GameObject* c : w.findAllWithTag("Cover")) {
    if (c->name.rfind("LowCover", 0) != 0) continue;
    if (now_ < badWallUntil_ && glm::length(flat(c->position()) - badWall_) < 0.1f) continue;
    walls_.push_back({c->position(), c->forward(), c->right(), c->localScale()});
  }
  CoverChoice choice;
  if (!chooseCoverSpot(walls_, from, foes, health, choice)) return false;
  spot = choice.spot;
  wall = choice.wall;
  return true;
}

bool Autoplay::moveTowards(World& w, GameObject& player, vec3 goal, double now) {
  const vec3 pos = player.position();

  if (glm::length(flat(goal - pos)) < 0.6f) return true;
  // Follow the navmesh where there is one; straight at the goal otherwise.
  NavWorld& nav = w.system<NavWorld>();
  if (now >= repathAt_ || glm::distance(goal, pathGoal_) > 1.5f) {
    path_ = {};
    pathAt_ = 0;
    if (nav.mesh().valid()) nav.mesh().findPath(pos, goal, path_);
    pathGoal_ = goal;
    repathAt_ = now + 1.0;
  }
  vec3 next = goal;
  while (pathAt_ < path_.points.size() && glm::length(flat(path_.points[pathAt_] - pos)) < 0.5f) ++pathAt_;
  if (pathAt_ < path_.points.size()) next = path_.points[pathAt_];
  vec3 d = flat(next - pos);

  // Stuck: hardly moved for a while although trying. Step aside, then try again.
  if (now >= movedCheckAt_) {
    if (glm::length(flat(pos - lastPos_)) < 0.4f) {
      ++stuckCount_;
      float side = (stuckCount_ % 2) ? 1.0f : -1.0f;
      vec3 n = glm::length(d) > 1e-3f ? glm::normalize(d) : kForward;
      sidestep_ = vec3(n.z, 0, -n.x) * side - n * 0.3f;
      sidestepUntil_ = now + 0.8;
      repathAt_ = now;
    } else {
      stuckCount_ = 0;
    }
    lastPos_ = pos;
    movedCheckAt_ = now + 1.5;
  }
  if (now < sidestepUntil_) d = sidestep_;
  if (glm::length(d) < 1e-4f) return false;
  d = glm::normalize(d);

  // Through the camera-relative axes, as a thumb on the stick would.
  OrbitCamera* cam = w.findComponent<OrbitCamera>();
  vec3 f = cam ? flat(cam->gameObject().forward()) : kForward;
  f = glm::length(f) > 1e-4f ? glm::normalize(f) : kForward;
  vec3 r(f.z, 0, -f.x);
  setAxis("Vertical", glm::dot(d, f));
  setAxis("Horizontal", glm::dot(d, r));
  setAxis("Sprint", glm::length(flat(goal - pos)) > 8 && !aiming_ ? 1.0f : 0.0f);
  // Let the view swing round to where we are going.
  if (cam && !aiming_) {
    float want = glm::degrees(pmath::atan2(d.x, d.z));
    setLook(std::clamp(wrap180(want - cam->angleH()) * 0.08f, -4.0f, 4.0f), -cam->angleV() * 0.05f);
  }
  return false;
}

Autoplay::State Autoplay::decide(const Senses& s) {
  if (!s.armed) return State::FindWeapon;
  // Go to the spot first, unless someone close needs shooting on the way.
  if (s.hasCover && s.haveSpot && !s.atSpot && !s.inCover && !s.enemyClose) return State::TakeCover;
  // At the spot: duck when hurt or out of bullets in the magazine.
  if (s.hasCover && s.atSpot && !s.inCover && (s.hurt || s.needReload)) return State::TakeCover;
  if (s.inCover && (s.holdCover || s.reloading) && !s.coverBroken) return State::Reload;
  if (s.enemyVisible) return State::Fight;
  // Nobody in sight: stay behind the cover a little before hunting.
  if (s.inCover || (s.atSpot && s.sinceSeen < 3)) return State::TakeCover;
  return State::Hunt;
}

void Autoplay::tick() {
  if (!enabled_) return;
  for (const char* name : pressed_) setAxis(name, 0);
  pressed_.clear();

  View v;
  World& w = game_.world();
  if (w.scenes().currentName() != "GamePlay") return;
  v.w = &w;
  v.player = w.findWithTag("Player");
  v.shoot = v.player ? v.player->getComponent<ShootBehaviour>() : nullptr;
  v.cam = w.findComponent<OrbitCamera>();
  if (!v.player || !v.shoot || !v.cam) return;
  v.now = now_ = w.clock().gameTime();
  if (!started_) {
    started_ = true;
    lastProgress_ = v.now;
    lastPos_ = v.player->position();
    movedCheckAt_ = v.now + 1.5;
  }

  setAxis("Horizontal", 0);
  setAxis("Vertical", 0);
  setAxis("Sprint", 0);
  setLook(0, 0);
  track(v);

  v.wp = v.shoot->active();
  if (v.wp) unarmedSince_ = -1;
  v.empty = v.wp && v.wp->mag == 0 && v.wp->totalBullets == 0;
  v.senses.armed = v.wp && !v.empty;
  if (v.senses.armed) look(v);

  state_ = decide(v.senses);
  switch (state_) {
    case State::FindWeapon:
      return findWeapon(v);
    case State::TakeCover:
      return takeCover(v);
    case State::Fight:
      return fight(v);
    case State::Hunt:
      return hunt(v);
    case State::Reload:
      return reload(v);
  }
}

void Autoplay::track(View& v) {
  // Progress: a kill, a hit, a weapon in hand.
  Prefs& prefs = v.w->prefs();
  const int enemies = prefs.get(keys::kEnemyCounterZ);
  if (enemies != lastEnemies_ || v.shoot->hits() != lastHits_) lastProgress_ = v.now;
  lastEnemies_ = enemies;
  lastHits_ = v.shoot->hits();
  if (v.shoot->activeWeapon == 0) lastProgress_ = v.now;  // the weapon hunt has its own limit
  if (v.now - lastProgress_ > kGiveUpWithoutProgress && !gaveUp_) {
    gaveUp_ = true;
    reason_ = "stuck without a shot";
  }
  v.health = prefs.get(keys::kCurHealth);
  if (v.health < lastHealth_ - 0.01f) hurtAt_ = v.now;
  lastHealth_ = v.health;
}

void Autoplay::look(View& v) {
  Senses& s = v.senses;
  const vec3 pos = v.player->position();
  // Seen from the head (the camera swings about as it turns, the head stays put); shot at
  // only along a clear line from where the camera will be.
  v.enemy = kind_ == Kind::Human ? nearestSeen(*v.w, v, s.enemyVisible, v.aimPoint)
                                 : nearestEnemy(v, pos + vec3(0, 1.6f, 0), s.enemyVisible, v.aimPoint);
  v.cover = v.player->getComponent<CoverBehaviour>();
  if (s.enemyVisible) lastSeenAt_ = v.now;
  // A new spot now and then as the enemies move; but not away from one that still covers.
  vec3 foes;
  const bool covered = haveSpot_ && glm::length(flat(coverSpot_ - pos)) < 1.3f && foesCentre(*v.w, foes) &&
                       stillCovers(coverSpot_, coverWall_, foes);
  if (v.cover && (!haveSpot_ || (v.now - spotChosenAt_ > 6 && !covered))) {
    vec3 spot, wall;
    haveSpot_ = coverSpot(*v.w, pos, v.health, spot, wall);
    if (haveSpot_) coverSpot_ = spot, coverWall_ = wall;
    spotChosenAt_ = v.now;
  }
  s.hasCover = v.cover != nullptr;
  s.inCover = v.cover && v.cover->inCover();
  // Shot while down behind the wall (not just as it was reached): someone has a line past
  // it, so staying there only loses health. Up and away, and another wall next time.
  if (!s.inCover)
    inCoverSince_ = -1;
  else if (inCoverSince_ < 0)
    inCoverSince_ = v.now;
  if (s.inCover && v.now - inCoverSince_ > 0.6 && hurtAt_ == v.now) {
    coverBrokenUntil_ = v.now + 1;
    badWall_ = coverWall_;
    badWallUntil_ = v.now + 8;
    haveSpot_ = false;
    coverUntil_ = 0;
  }
  s.coverBroken = v.now < coverBrokenUntil_;
  s.haveSpot = haveSpot_;
  s.atSpot = haveSpot_ && glm::length(flat(coverSpot_ - pos)) < 1.3f;
  s.enemyClose = s.enemyVisible && glm::distance(v.aimPoint, pos) < 20;
  s.hurt = v.now - hurtAt_ < 0.5 && v.health < 80;
  s.reloading = v.shoot->isReloading();
  s.needReload = v.wp->mag == 0 || s.reloading;
  s.holdCover = v.now < coverUntil_;
  s.sinceSeen = v.now - lastSeenAt_;
}

void Autoplay::findWeapon(View& v) {
  // Unarmed (or dry): the nearest weapon lying in the level.
  if (v.empty) press("Drop");
  stopAiming();
  InteractiveWeapon* best = nullptr;
  float bestD = 1e30f;
  for (auto* lying : v.w->findComponents<InteractiveWeapon>()) {
    if (lying->held() || (lying->mag == 0 && lying->totalBullets == 0)) continue;
    // The fast gun is worth a few extra steps.
    float d = glm::distance(lying->gameObject().position(), v.player->position()) +
              (lying->weaponType == 1 ? 0 : 8);
    if (d < bestD) bestD = d, best = lying;
  }
  if (unarmedSince_ < 0) unarmedSince_ = v.now;
  if (!best || v.now - unarmedSince_ > kGiveUpUnarmed) {
    gaveUp_ = true;
    reason_ = best ? "could not reach a weapon" : "no weapon left in the level";
    return;
  }
  if (best->pickable && !v.empty)
    press("Pick");
  else
    moveTowards(*v.w, *v.player, best->gameObject().position(), v.now);
}

void Autoplay::takeCover(View& v) {
  const Senses& s = v.senses;
  if (!s.inCover && !s.atSpot) {
    stopAiming();
    moveTowards(*v.w, *v.player, coverSpot_, v.now);
    return;
  }
  if (s.hasCover && !s.inCover && (s.hurt || s.needReload)) {
    // Face the wall and duck behind it.
    vec3 n;
    if (v.cover->probe(n) != 0) {
      press("Cover");
      coverUntil_ = v.now + 1.2;
    } else {
      vec3 d = glm::normalize(flat(coverWall_ - v.player->position()) + vec3(1e-4f, 0, 0));
      vec3 f = glm::normalize(flat(v.cam->gameObject().forward()) + vec3(0, 0, 1e-4f));
      vec3 r(f.z, 0, -f.x);
      setAxis("Vertical", glm::dot(d, f) * 0.3f);
      setAxis("Horizontal", glm::dot(d, r) * 0.3f);
    }
    stopAiming();
    return;
  }
  // Behind it with nobody in sight: wait a little.
  stance(v);
  if (s.inCover) return;
  stopAiming();
  lastPos_ = v.player->position();
}

void Autoplay::reload(View& v) {
  // Down behind the cover until the magazine is full again.
  stopAiming();
  if (v.wp->mag < v.wp->magazineSize && !v.shoot->isReloading()) press("Reload");
}

void Autoplay::stance(View& v) {
  // Nothing to fight from here, or it is no cover.
  if (v.senses.inCover && ((!v.senses.enemyVisible && v.senses.sinceSeen > 4) || v.senses.coverBroken))
    press("Cover");
  // Kneel while the magazine is refilled out in the open; stand again to fight.
  CoverBehaviour* cover = v.cover;
  if (cover && !cover->inCover() && cover->crouching() != v.shoot->isReloading() && !crouchPressed_) {
    press("Crouch");
    crouchPressed_ = true;
  } else {
    crouchPressed_ = false;
  }
}

void Autoplay::fight(View& v) {
  stance(v);
  OrbitCamera* cam = v.cam;
  // From the point the view turns about: steady however the camera is pulled in by walls.
  const vec3 piv = cam->targetPivotOffset(), off = cam->targetCamOffset();
  const vec3 eye = v.haveLens ? v.lens
                              : v.player->position() + quatFromEuler({0, cam->angleH(), 0}) *
                                                           vec3(piv.x * cam->shoulder(), piv.y + off.y, 0);
  vec3 d = v.aimPoint - eye;
  float len = glm::length(d);
  float wantH = glm::degrees(pmath::atan2(d.x, d.z));
  float wantV = glm::degrees(pmath::asin(std::clamp(d.y / std::max(len, 1e-4f), -1.0f, 1.0f)));
  float errH = wrap180(wantH - cam->angleH()), errV = wantV - cam->angleV();
  if (kind_ == Kind::Human) return humanFight(v, eye, vec2(errH, errV));
  float sx = std::max(cam->horizontalAimingSpeed, 1e-3f), sy = std::max(cam->verticalAimingSpeed, 1e-3f);
  setLook(std::clamp(errH, -kMaxTurn, kMaxTurn) / sx, std::clamp(errV, -kMaxTurn, kMaxTurn) / sy);
  // Once up, the aim stays while the target is roughly in the sights.
  float err = std::max(std::abs(errH), std::abs(errV));
  aiming_ = aiming_ ? err < 25 : err < 6;
  setAxis("Aim", aiming_ ? 1.0f : 0.0f);
  if (len > 30 && !(v.cover && v.cover->inCover())) moveTowards(*v.w, *v.player, v.enemy->position(), v.now);
  lastPos_ = v.player->position();
}

void Autoplay::humanFight(View& v, vec3 eye, vec2 err) {
  OrbitCamera* cam = v.cam;
  const Sighting& seen = sightings_[v.enemy];
  const float sx = std::max(cam->horizontalAimingSpeed, 1e-3f),
              sy = std::max(cam->verticalAimingSpeed, 1e-3f);
  // Not yet taken in: the view stays as it is, the sights stay down.
  if (v.now < seen.readyAt) {
    aim_.stop();
    stopAiming();
    return;
  }
  if (v.enemy != aimedEnemy_) {
    aimedEnemy_ = v.enemy;
    aim_.retarget(rng_);
  }
  aim_.settle(rng_, v.now);
  const vec2 want = err + aim_.restError();
  const vec2 turn = aim_.step(want, float(v.w->clock().deltaTime()));
  setLook(turn.x / sx, turn.y / sy);
  // The sights go up once the target is roughly in them and stay while it is.
  const float off = std::max(std::abs(err.x), std::abs(err.y));
  aiming_ = aiming_ ? off < 20 : off < 4;
  setAxis("Aim", aiming_ ? 1.0f : 0.0f);
  if (glm::distance(v.aimPoint, eye) > 30 && !(v.cover && v.cover->inCover()))
    moveTowards(*v.w, *v.player, v.enemy->position(), v.now);
  lastPos_ = v.player->position();
}

void Autoplay::humanHunt(View& v) {
  aim_.stop();
  // The last place an enemy was seen, then a look round, then a walk to the middle.
  if (v.enemy) {
    const vec3 goal = sightings_[v.enemy].where;
    if (moveTowards(*v.w, *v.player, goal, v.now)) sightings_[v.enemy].searched = true;
    return;
  }
  const bool hurt = v.now - hurtAt_ < 2;
  if (v.now < wanderUntil_ && !hurt) {
    if (moveTowards(*v.w, *v.player, wanderGoal_, v.now)) wanderUntil_ = 0;
    return;
  }
  const float rate = hurt ? 240.0f : 120.0f;  // degrees a second: quicker when shot at
  const float dt = float(v.w->clock().deltaTime());
  if (scanTurned_ < 360 || hurt) {
    const float sx = std::max(v.cam->horizontalAimingSpeed, 1e-3f);
    setLook(rate * dt / sx, -v.cam->angleV() * 0.05f);
    scanTurned_ += rate * dt;
    return;
  }
  // Looked all round and saw nobody: walk on the way the view faces, then look again.
  const vec3 f = flat(v.cam->gameObject().forward());
  wanderGoal_ = v.player->position() + (glm::length(f) > 1e-3f ? glm::normalize(f) : kForward) * 10.0f;
  wanderUntil_ = v.now + 4;
  scanTurned_ = 0;
}

void Autoplay::hunt(View& v) {
  stance(v);
  haveSpot_ = haveSpot_ && v.senses.sinceSeen < 3;
  stopAiming();
  if (v.wp->mag < v.wp->magazineSize / 2 && v.wp->totalBullets > 0 && !v.shoot->isReloading())
    press("Reload");
  if (kind_ == Kind::Human) return humanHunt(v);
  if (v.enemy) moveTowards(*v.w, *v.player, v.enemy->position(), v.now);
}

int runAutoplay(Game& g, int level) {
  World& w = g.world();
  Autoplay& bot = g.bot();
  auto seconds = [](double s) {
    std::ostringstream o;
    o << std::fixed << std::setprecision(1) << s;
    return o.str();
  };
  // Through the real menu: the splash hands over to it, then the level button's handler.
  const int kMenuFrames = 60 * 30;
  for (int i = 0; i < kMenuFrames && w.scenes().currentName() != "MainMenuFinal"; ++i)
    if (!g.step()) return 2;
  Component* menu = nullptr;
  for (int i = 0; i < 10 && !menu; ++i) {
    menu = w.findComponentByClass("GuiManagers");
    if (!menu && !g.step()) return 2;
  }
  if (!menu || !g.call(*menu, "lvlSelection", OpArg(level))) {
    std::cout << "level " << level << ": gave up after 0.0 s (no level selection in the menu)" << std::endl;
    return 1;
  }
  for (int i = 0; i < kMenuFrames && w.scenes().currentName() != "GamePlay"; ++i)
    if (!g.step()) return 2;
  if (w.scenes().currentName() != "GamePlay") {
    std::cout << "level " << level << ": gave up after 0.0 s (the level did not load)" << std::endl;
    return 1;
  }

  bot.resetLevel();
  bot.setEnabled(true);
  const double start = w.clock().gameTime();
  int result = 1;
  std::string line;
  while (true) {
    if (!g.step()) {
      line = "gave up after " + seconds(w.clock().gameTime() - start) + " s (the game quit)";
      break;
    }
    const double t = w.clock().gameTime() - start;
    if (w.scenes().currentName() != "GamePlay") {
      line = "gave up after " + seconds(t) + " s (left the level)";
      break;
    }
    if (w.prefs().get(keys::kEnemyCounterZ) == 0) {
      line = "won in " + seconds(t) + " s, health " +
             std::to_string(int(std::lround(w.prefs().get(keys::kCurHealth))));
      result = 0;
      break;
    }
    if (w.prefs().get(keys::kDeadZone) == keys::kFlagOn) {
      line = "lost in " + seconds(t) + " s";
      break;
    }
    if (bot.gaveUp()) {
      line = "gave up after " + seconds(t) + " s (" + bot.reason() + ")";
      break;
    }
    if (t > kLevelTimeLimit) {
      line = "gave up after " + seconds(t) + " s (out of time)";
      break;
    }
  }
  bot.setEnabled(false);
  std::cout << "level " << level << ": " << line << std::endl;
  return result;
}

}  // namespace tz
