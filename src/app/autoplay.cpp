#include "app/autoplay.h"

#include <algorithm>
#include <cmath>
#include <iomanip>
#include <iostream>
#include <map>
#include <memory>
#include <sstream>
#include <vector>

#include "app/game.h"
#include "engine/animator.h"
#include "engine/nav/nav_world.h"
#include "engine/physics/physics.h"
#include "engine/prefs.h"
#include "engine/registry.h"
#include "engine/scene_service.h"
#include "frameworks/shooter/cover_behaviour.h"
#include "frameworks/shooter/interactive_weapon.h"
#include "frameworks/shooter/orbit_camera.h"
#include "frameworks/shooter/shoot_behaviour.h"
#include "level/enemy_health.h"
#include "state/keys.h"

namespace tz {
namespace {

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

std::vector<std::string>& pressed() {
  static std::vector<std::string> p;
  return p;
}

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

Autoplay& Autoplay::of(Game& g) {
  static std::map<Game*, std::pair<World*, std::unique_ptr<Autoplay>>> bots;
  auto& [world, slot] = bots[&g];
  // A game made where an ended one lived gets a bot of its own.
  if (!slot || world != &g.world()) {
    world = &g.world();
    slot = std::make_unique<Autoplay>(g);
    Autoplay* bot = slot.get();
    g.beforeFrame.push_back([bot] { bot->tick(); });
  }
  return *slot;
}

HeadlessInput* Autoplay::controls() {
  if (HeadlessInput* in = game_.headlessInput()) return in;
  if (!own_) own_ = std::make_unique<HeadlessInput>();
  return own_.get();
}

void Autoplay::setAxis(const char* name, float v) { controls()->setAxis(name, v); }

void Autoplay::setLook(float x, float y) { controls()->setLook(x, y); }

void Autoplay::releaseAll() {
  for (const char* a : {"Horizontal", "Vertical", "Aim", "Fire1", "Pick", "Reload", "Sprint", "Cover", "Crouch", "Drop"})
    setAxis(a, 0);
  setLook(0, 0);
  aiming_ = false;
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
  target_ = nullptr;
}

GameObject* Autoplay::nearestEnemy(World& w, vec3 from, bool& visible, vec3& aimPoint) {
  visible = false;
  GameObject* best = nullptr;
  float bestD = 1e30f;
  GameObject* bestSeen = nullptr;
  float bestSeenD = 1e30f;
  auto& phys = w.system<PhysicsWorld>();
  GameObject* player = w.findWithTag("Player");
  RayFilter f;
  if (player) f.ignore.push_back(player);
  for (Enemy* e : w.findComponents<Enemy>()) {
    GameObject& o = e->gameObject();
    if (!isEnemyAlive(o)) continue;
    // The chest: over low walls, still inside the body.
    vec3 p = o.position() + vec3(0, 1.45f, 0);
    float d = glm::distance(from, p);
    if (d < bestD) bestD = d, best = &o;
    if (d > kEngageRange) continue;
    RayHit hit;
    if (phys.raycast(from, p - from, d + 1, hit, shooter::kDefaultShotMask, false, &f) && partOf(hit.object, &o))
      seenAt_[&o] = now_;
    // A glimpse counts for a moment: rays flicker on moving bodies and corners.
    auto it = seenAt_.find(&o);
    if (it == seenAt_.end() || now_ - it->second > 0.3) continue;
    // The one in the sights keeps its place unless another is clearly nearer.
    if (&o == target_) d -= 4;
    if (d < bestSeenD) bestSeenD = d, bestSeen = &o;
  }
  target_ = bestSeen;
  if (bestSeen) {
    visible = true;
    aimPoint = bestSeen->position() + vec3(0, 1.45f, 0);
    return bestSeen;
  }
  if (best) aimPoint = best->position() + vec3(0, 1.45f, 0);
  return best;
}

bool Autoplay::coverSpot(World& w, vec3 from, vec3& spot, vec3& wall) {
  // Where the living enemies are, on average.
  vec3 sum{0};
  int n = 0;
  for (Enemy* e : w.findComponents<Enemy>())
    if (isEnemyAlive(e->gameObject())) sum += e->gameObject().position(), ++n;
  if (n == 0) return false;
  const vec3 foes = sum / float(n);
  float best = 1e30f;
  bool found = false;
  for (GameObject* c : w.findAllWithTag("Cover")) {
    if (c->name.rfind("LowCover", 0) != 0) continue;
    vec3 toFoes = flat(foes - c->position());
    if (glm::length(toFoes) < 4) continue;  // in among them: no cover from anyone
    toFoes = glm::normalize(toFoes);
    // The side away from the enemies, close enough to the wall to take cover at it.
    vec3 axisZ = c->forward(), axisX = c->right();
    vec3 normal = std::abs(glm::dot(toFoes, axisZ)) >= std::abs(glm::dot(toFoes, axisX)) ? axisZ : axisX;
    if (glm::dot(normal, toFoes) > 0) normal = -normal;
    float half = (normal == axisZ || normal == -axisZ) ? c->localScale.z * 0.5f : c->localScale.x * 0.5f;
    vec3 p = flat(c->position()) + normal * (half + 0.55f);
    float d = glm::length(p - flat(from)) + 0.3f * glm::length(flat(foes) - p);
    if (d < best) best = d, spot = p, wall = flat(c->position()), found = true;
  }
  return found;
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
    float want = glm::degrees(std::atan2(d.x, d.z));
    setLook(std::clamp(wrap180(want - cam->angleH()) * 0.08f, -4.0f, 4.0f), -cam->angleV() * 0.05f);
  }
  return false;
}

void Autoplay::tick() {
  if (!enabled_) return;
  for (auto& name : pressed()) setAxis(name.c_str(), 0);
  pressed().clear();
  auto press = [&](const char* name) {
    setAxis(name, 1);
    pressed().push_back(name);
  };

  World& w = game_.world();
  if (w.scenes().currentName() != "GamePlay") return;
  GameObject* player = w.findWithTag("Player");
  ShootBehaviour* shoot = player ? player->getComponent<ShootBehaviour>() : nullptr;
  OrbitCamera* cam = w.findComponent<OrbitCamera>();
  if (!player || !shoot || !cam) return;
  const double now = w.clock().gameTime();
  now_ = now;
  Prefs& prefs = w.prefs();
  if (!started_) {
    started_ = true;
    lastProgress_ = now;
    lastPos_ = player->position();
    movedCheckAt_ = now + 1.5;
  }

  setAxis("Horizontal", 0);
  setAxis("Vertical", 0);
  setAxis("Sprint", 0);
  setLook(0, 0);

  // Progress: a kill, a hit, a weapon in hand.
  const int enemies = prefs.get(keys::kEnemyCounterZ);
  if (enemies != lastEnemies_ || shoot->hits() != lastHits_) lastProgress_ = now;
  lastEnemies_ = enemies;
  lastHits_ = shoot->hits();
  if (shoot->activeWeapon == 0) lastProgress_ = now;  // the weapon hunt has its own limit
  if (now - lastProgress_ > kGiveUpWithoutProgress && !gaveUp_) {
    gaveUp_ = true;
    reason_ = "stuck without a shot";
  }
  const float health = prefs.get(keys::kCurHealth);
  if (health < lastHealth_ - 0.01f) hurtAt_ = now;
  lastHealth_ = health;

  InteractiveWeapon* wp = shoot->active();
  if (wp) unarmedSince_ = -1;
  const bool empty = wp && wp->mag == 0 && wp->totalBullets == 0;
  if (empty) press("Drop");

  // Unarmed (or dry): the nearest weapon lying in the level.
  if (!wp || empty) {
    setAxis("Aim", 0);
    aiming_ = false;
    InteractiveWeapon* best = nullptr;
    float bestD = 1e30f;
    for (auto* lying : w.findComponents<InteractiveWeapon>()) {
      if (lying->held() || (lying->mag == 0 && lying->totalBullets == 0)) continue;
      // The fast gun is worth a few extra steps.
      float d = glm::distance(lying->gameObject().position(), player->position()) + (lying->weaponType == 1 ? 0 : 8);
      if (d < bestD) bestD = d, best = lying;
    }
    if (unarmedSince_ < 0) unarmedSince_ = now;
    if (!best || now - unarmedSince_ > kGiveUpUnarmed) {
      gaveUp_ = true;
      reason_ = best ? "could not reach a weapon" : "no weapon left in the level";
      return;
    }
    if (best->pickable && !empty)
      press("Pick");
    else
      moveTowards(w, *player, best->gameObject().position(), now);
    return;
  }

  bool visible = false;
  vec3 aimPoint{0};
  // Seen from the head: the camera swings about as it turns, the head stays put.
  GameObject* enemy = nearestEnemy(w, player->position() + vec3(0, 1.6f, 0), visible, aimPoint);

  // Fight from behind low cover: stand to shoot, duck when hurt or reloading.
  CoverBehaviour* cover = player->getComponent<CoverBehaviour>();
  if (visible) lastSeenAt_ = now;
  if (cover && (!haveSpot_ || now - spotChosenAt_ > 6)) {
    vec3 spot, wall;
    haveSpot_ = coverSpot(w, player->position(), spot, wall);
    if (haveSpot_) coverSpot_ = spot, coverWall_ = wall;
    spotChosenAt_ = now;
  }
  const bool atSpot = haveSpot_ && glm::length(flat(coverSpot_ - player->position())) < 1.3f;
  if (cover && haveSpot_ && !atSpot && !cover->inCover()) {
    // Go there first; shoot on the way only at what is close, unless hurt or reloading.
    if (!(visible && glm::distance(aimPoint, player->position()) < 20)) {
      setAxis("Aim", 0);
      aiming_ = false;
      moveTowards(w, *player, coverSpot_, now);
      return;
    }
  }
  const bool hurt = now - hurtAt_ < 0.5 && health < 80;
  const bool needReload = wp->mag == 0 || shoot->isReloading();
  if (cover && atSpot && !cover->inCover() && (hurt || needReload)) {
    // Face the wall and take cover.
    vec3 n;
    if (cover->probe(n) != 0) {
      press("Cover");
      coverUntil_ = now + 1.2;
    } else {
      vec3 d = glm::normalize(flat(coverWall_ - player->position()) + vec3(1e-4f, 0, 0));
      OrbitCamera* c = cam;
      vec3 f = glm::normalize(flat(c->gameObject().forward()) + vec3(0, 0, 1e-4f));
      vec3 r(f.z, 0, -f.x);
      setAxis("Vertical", glm::dot(d, f) * 0.3f);
      setAxis("Horizontal", glm::dot(d, r) * 0.3f);
    }
    setAxis("Aim", 0);
    aiming_ = false;
    return;
  }
  if (cover && cover->inCover()) {
    if (now < coverUntil_ || shoot->isReloading()) {
      setAxis("Aim", 0);
      aiming_ = false;
      if (wp->mag < wp->magazineSize && !shoot->isReloading()) press("Reload");
      return;
    }
    if (!visible && now - lastSeenAt_ > 4) press("Cover");  // nothing to fight from here
  }

  // Kneel while the magazine is refilled out in the open; stand again to fight.
  if (cover && !cover->inCover() && cover->crouching() != shoot->isReloading() && !crouchPressed_) {
    press("Crouch");
    crouchPressed_ = true;
  } else {
    crouchPressed_ = false;
  }

  if (enemy && visible) {
    // From the point the view turns about: steady however the camera is pulled in by walls.
    const vec3 piv = cam->targetPivotOffset(), off = cam->targetCamOffset();
    const vec3 eye = player->position() +
                     quatFromEuler({0, cam->angleH(), 0}) * vec3(piv.x * cam->shoulder(), piv.y + off.y, 0);
    vec3 d = aimPoint - eye;
    float len = glm::length(d);
    float wantH = glm::degrees(std::atan2(d.x, d.z));
    float wantV = glm::degrees(std::asin(std::clamp(d.y / std::max(len, 1e-4f), -1.0f, 1.0f)));
    float errH = wrap180(wantH - cam->angleH()), errV = wantV - cam->angleV();
    float sx = std::max(cam->horizontalAimingSpeed, 1e-3f), sy = std::max(cam->verticalAimingSpeed, 1e-3f);
    setLook(std::clamp(errH, -kMaxTurn, kMaxTurn) / sx, std::clamp(errV, -kMaxTurn, kMaxTurn) / sy);
    // Once up, the aim stays while the target is roughly in the sights.
    float err = std::max(std::abs(errH), std::abs(errV));
    aiming_ = aiming_ ? err < 25 : err < 6;
    setAxis("Aim", aiming_ ? 1.0f : 0.0f);
    if (len > 30 && !(cover && cover->inCover())) moveTowards(w, *player, enemy->position(), now);
    lastPos_ = player->position();
    return;
  }
  if (cover && cover->inCover()) return;
  // Nobody in sight: wait at the cover a little, then go hunting.
  if (atSpot && now - lastSeenAt_ < 3) {
    setAxis("Aim", 0);
    aiming_ = false;
    lastPos_ = player->position();
    return;
  }
  haveSpot_ = haveSpot_ && now - lastSeenAt_ < 3;

  setAxis("Aim", 0);
  aiming_ = false;
  if (wp->mag < wp->magazineSize / 2 && wp->totalBullets > 0 && !shoot->isReloading()) press("Reload");
  if (enemy) moveTowards(w, *player, enemy->position(), now);
}

int runAutoplay(Game& g, int level) {
  World& w = g.world();
  Autoplay& bot = Autoplay::of(g);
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
      line = "won in " + seconds(t) + " s";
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
