// The over-the-shoulder view: the player's own figure never covers the crosshair or the
// region around it, played by the bot through standing, crouching, cover and aiming.
#include "frameworks/shooter/orbit_camera.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <sstream>
#include <string>

#include "app/autoplay.h"
#include "app/game.h"
#include "engine/animator.h"
#include "engine/model/model_animator.h"
#include "engine/model/pose.h"
#include "engine/op_arg.h"
#include "engine/physics/physics.h"
#include "engine/registry.h"
#include "engine/render.h"
#include "engine/run_static.h"
#include "engine/scene_service.h"
#include "frameworks/enemy_ai/ai_shooter.h"
#include "frameworks/enemy_ai/engagement.h"
#include "frameworks/shooter/aim_behaviour.h"
#include "frameworks/shooter/cover_behaviour.h"
#include "frameworks/shooter/shoot_behaviour.h"
#include "support/test_world.h"

namespace {

using namespace tz;

// What the player's figure draws this frame, in world space: the triangles of its
// models (skinned as the renderer skins them) and its primitive meshes.
struct Figure {
  struct Triangle {
    vec3 a, b, c;
  };
  // A part is either a model, with its triangles filled in, or a primitive, with that pointer set
  // and no triangles. The object is kept so that a failure can name what the ray met.
  struct Part {
    const GameObject* object;
    std::vector<Triangle> triangles;  // a model's
    const MeshRenderer* primitive = nullptr;
    // The bounds start inside out, so the first vertex sets both ends. For a primitive they stay
    // that way, which is harmless because rayMeets branches on the primitive before it reads them.
    vec3 lo{1e9f}, hi{-1e9f};  // bounds of the triangles
  };
  std::vector<Part> parts;
};

void addModel(const MeshRenderer& r, Figure& fig) {
  const Model& m = *r.model();
  const GameObject& o = r.gameObject();
  ModelAnimator* animator = nullptr;
  for (auto& c : o.components())
    if (auto* a = dynamic_cast<ModelAnimator*>(c.get()); a && a->loaded() == &m && !a->palette().empty())
      animator = a;
  std::vector<glm::mat4> rest;
  nodeMatrices(m, restPose(m), rest);
  const glm::mat4 world = o.localToWorld();
  Figure::Part part{&o, {}};
  for (size_t n = 0; n < m.nodes.size(); ++n) {
    const ModelNode& node = m.nodes[n];
    if (node.mesh < 0) continue;
    const bool skinned = node.skin >= 0 && animator;
    for (const ModelPrimitive& p : m.meshes[size_t(node.mesh)].primitives) {
      std::vector<vec3> v(p.positions.size());
      for (size_t i = 0; i < v.size(); ++i) {
        glm::mat4 place = world * rest[n];
        if (skinned && i < p.joints.size()) {
          glm::mat4 skin(0);
          for (int k = 0; k < 4; ++k) skin += animator->palette()[p.joints[i][size_t(k)]] * p.weights[i][k];
          place = world * skin;
        }
        v[i] = vec3(place * glm::vec4(p.positions[i], 1));
        part.lo = glm::min(part.lo, v[i]);
        part.hi = glm::max(part.hi, v[i]);
      }
      for (size_t i = 0; i + 2 < p.indices.size(); i += 3)
        part.triangles.push_back({v[p.indices[i]], v[p.indices[i + 1]], v[p.indices[i + 2]]});
    }
  }
  fig.parts.push_back(std::move(part));
}

// An inactive object takes its whole subtree out of the figure, while a hidden or disabled
// renderer drops only its own mesh and its children are still visited.
void collect(const GameObject& o, Figure& fig) {
  if (!o.activeSelf()) return;
  if (auto* r = o.getComponent<MeshRenderer>(); r && r->visible && r->enabled) {
    if (r->model())
      addModel(*r, fig);
    else
      fig.parts.push_back({&o, {}, r});
  }
  for (const GameObject* c : o.children()) collect(*c, fig);
}

// Slab test: the ray's overlap with the box is narrowed axis by axis, and it misses once that
// overlap is empty. The direction need not be unit length.
bool rayBox(vec3 o, vec3 d, vec3 lo, vec3 hi) {
  float t0 = 0, t1 = 1e9f;
  for (int i = 0; i < 3; ++i) {
    // A ray parallel to this pair of faces never crosses them, so it can hit only if it starts
    // between them. This also avoids dividing by nearly zero.
    if (std::abs(d[i]) < 1e-9f) {
      if (o[i] < lo[i] || o[i] > hi[i]) return false;
      continue;
    }
    float a = (lo[i] - o[i]) / d[i], b = (hi[i] - o[i]) / d[i];
    if (a > b) std::swap(a, b);
    // Since t0 begins at 0, a box behind the origin is a miss: from z = 0 looking along +z, a box
    // from -3 to -1 gives t1 = -1, below t0. An origin inside the box is a hit.
    t0 = std::max(t0, a);
    t1 = std::min(t1, b);
    if (t0 > t1) return false;
  }
  return true;
}

// Solves for the barycentric coordinates u and v and the distance along the ray. Dividing by the
// signed determinant makes both faces count, whatever the winding.
bool rayTriangle(vec3 o, vec3 d, const Figure::Triangle& t) {
  const vec3 e1 = t.b - t.a, e2 = t.c - t.a, p = glm::cross(d, e2);
  const float det = glm::dot(e1, p);
  if (std::abs(det) < 1e-12f) return false;
  const vec3 s = o - t.a;
  const float u = glm::dot(s, p) / det;
  if (u < 0 || u > 1) return false;
  const vec3 q = glm::cross(s, e1);
  const float v = glm::dot(d, q) / det;
  return v >= 0 && u + v <= 1 && glm::dot(e2, q) / det >= 0;
}

// Primitives: spheres exact, every other mesh as its box (capsules and cylinders are
// two units high), which can only make the test stricter.
bool rayPrimitive(const MeshRenderer& r, vec3 origin, vec3 dir) {
  // The ray is moved into the mesh's own space, so rotation and uneven scale need no special
  // handling. The direction has w = 0 to leave out translation, and is not normalised again.
  const glm::mat4 inv = glm::inverse(r.gameObject().localToWorld());
  const vec3 o = vec3(inv * glm::vec4(origin, 1));
  const vec3 d = vec3(inv * glm::vec4(dir, 0));
  if (r.mesh == "sphere") {
    // Radius 0.5, hence 0.25, in the half-b form of the quadratic. From (0, 0, -2) along +z: a =
    // 1, b = -2, c = 3.75, disc = 0.25, and the far root is 2.5. Testing the far root lets a
    // camera inside the sphere count as a hit.
    const float a = glm::dot(d, d), b = glm::dot(o, d), c = glm::dot(o, o) - 0.25f;
    const float disc = b * b - a * c;
    return disc >= 0 && ((-b + std::sqrt(disc)) / a >= 0);
  }
  const vec3 half = r.mesh == "capsule" || r.mesh == "cylinder" ? vec3(0.5f, 1, 0.5f) : vec3(0.5f);
  return rayBox(o, d, -half, half);
}

bool rayMeets(const Figure::Part& part, vec3 o, vec3 d) {
  if (part.primitive) return rayPrimitive(*part.primitive, o, d);
  // The bounds reject most misses cheaply before the triangles are walked.
  if (!rayBox(o, d, part.lo, part.hi)) return false;
  for (const auto& t : part.triangles)
    if (rayTriangle(o, d, t)) return true;
  return false;
}

struct BotRun {
  int frames = 0, aimFrames = 0, crouchFrames = 0, coverFrames = 0, chestSeen = 0;
  std::vector<std::string> faults;
};

// The first part of the figure that a ray through the centre or the ring meets, or null.
const GameObject* figureInView(GameObject& player, const Camera& cam, bool* chestSeen = nullptr) {
  Figure fig;
  collect(player, fig);
  // The check is only worth something if it does see the figure where it is.
  if (chestSeen) {
    // Aims at a point 1.2 above the player's origin, about chest height, where a correctly
    // gathered figure has to be hit.
    const vec3 o = cam.gameObject().position(), to = player.position() + vec3(0, 1.2f, 0) - o;
    *chestSeen = false;
    for (const auto& part : fig.parts) *chestSeen = *chestSeen || rayMeets(part, o, glm::normalize(to));
  }
  const GameObject& co = cam.gameObject();
  // Half the screen's height at unit distance is tan(fov / 2), so 5 % of the full height is a
  // tenth of that. At 55 degrees it is about 0.052.
  const float t = std::tan(glm::radians(cam.fieldOfView) * 0.5f) * 0.1f;
  // Step -1 is the centre ray; steps 0 to 11 go round the ring 30 degrees apart.
  for (int k = -1; k < 12; ++k) {
    vec3 dir = co.forward();
    if (k >= 0) {
      const float a = float(k) * 6.2831853f / 12;
      dir += co.right() * (std::cos(a) * t) + co.up() * (std::sin(a) * t);
    }
    // Parts are tried in hierarchy order, so the one returned is not necessarily the nearest to
    // the camera.
    for (const auto& part : fig.parts)
      if (rayMeets(part, co.position(), glm::normalize(dir))) return part.object;
  }
  return nullptr;
}

// Rays through the screen centre and a ring of radius 5 % of the screen's height.
void checkFrame(World& w, BotRun& run) {
  GameObject* player = w.findWithTag("Player");
  Camera* cam = Camera::main(w);
  // Frames without a player or a camera are not counted, so the caller's minimum frame count also
  // guards against a run that checked nothing.
  if (!player || !cam) return;
  ++run.frames;
  if (auto* aim = player->getComponent<shooter::AimBehaviour>(); aim && aim->aim) ++run.aimFrames;
  if (auto* c = player->getComponent<shooter::CoverBehaviour>(); c && c->crouching()) ++run.crouchFrames;
  if (auto* c = player->getComponent<shooter::CoverBehaviour>(); c && c->inCover()) ++run.coverFrames;

  bool chest = false;
  const GameObject* part = figureInView(*player, *cam, &chest);
  run.chestSeen += chest;
  // Ten messages are enough to diagnose a bad view that may last for hundreds of frames.
  if (part && run.faults.size() < 10) {
    std::ostringstream s;
    s << "frame " << w.frameNumber() << ": the view meets " << part->name << " (of " << part->parent()->name
      << ")";
    run.faults.push_back(s.str());
  }
}

// A headless run on a fresh data folder, reset like a fresh program.
Options freshRun(const std::filesystem::path& dir) {
  std::filesystem::remove_all(dir);
  RunStatics::resetAll();
  Options o;
  o.headless = true;
  o.dataDir = dir.string();
  o.assets = TZ_BUILD_ASSETS;
  return o;
}

// Through the splash and the real menu into the level.
void enterLevel(Game& game, int level) {
  World& w = game.world();
  for (int i = 0; i < 1800 && w.scenes().currentName() != "MainMenuFinal"; ++i) game.step();
  Component* menu = nullptr;
  for (int i = 0; i < 10 && !menu; ++i, game.step()) menu = w.findComponentByClass("GuiManagers");
  EXPECT_TRUE(menu && callOperation(*menu, "lvlSelection", OpArg(level)));
  for (int i = 0; i < 1800 && w.scenes().currentName() != "GamePlay"; ++i) game.step();
  EXPECT_EQ(w.scenes().currentName(), "GamePlay");
}

BotRun play(int level, double seconds) {
  auto dir = std::filesystem::temp_directory_path() / ("tz-camera-" + std::to_string(::getpid()));
  const Options o = freshRun(dir);
  BotRun run;
  {
    Game game(o);
    World& w = game.world();
    enterLevel(game, level);
    game.bot().resetLevel();
    game.bot().setEnabled(true);
    // Enemies that aim well and fire all at once, whatever the level's tuning: the bot
    // has to duck behind cover.
    for (auto* e : w.findComponents<ai::AIShooter>(true)) {
      e->spread = 2, e->spreadFar = e->spreadMoving = 0;
      e->aimTime = 0.4f, e->alertTime = 0;
    }
    ai::Engagement::of(w).setLimit(0);
    for (int i = 0; i < int(seconds * 60) && w.scenes().currentName() == "GamePlay"; ++i) {
      game.step();
      checkFrame(w, run);
    }
    game.bot().setEnabled(false);
  }
  RunStatics::resetAll();
  std::filesystem::remove_all(dir);
  return run;
}

TEST(OrbitCamera, FigureNeverCoversTheCrosshairRegionInABotRun) {
  int aim = 0, crouch = 0, cover = 0;
  // Every arena, the docks again with more enemies (the bot fights from cover there),
  // and a crowded level.
  for (int level : {1, 2, 3, 4, 5, 6, 8, 16}) {
    BotRun r = play(level, 20);
    EXPECT_GT(r.frames, 300) << "level " << level;
    EXPECT_GT(r.chestSeen, r.frames * 9 / 10)
        << "level " << level << ": the figure is not where the check looks";
    for (const auto& f : r.faults) ADD_FAILURE() << "level " << level << ": " << f;
    aim += r.aimFrames;
    crouch += r.crouchFrames;
    cover += r.coverFrames;
  }
  // The run must have passed through the views the framing has to hold in.
  EXPECT_GT(aim, 100);
  EXPECT_GT(crouch, 10);
  EXPECT_GT(cover, 10);
}

// A box figure like the level's, a wall at one shoulder or the other, normal and aim views.
TEST(OrbitCamera, AWallAtTheShoulderMovesTheViewToTheOtherOne) {
  for (float wallX : {0.55f, -0.55f}) {
    for (bool aimView : {false, true}) {
      SCOPED_TRACE(std::string(aimView ? "aim view" : "normal view") +
                   (wallX > 0 ? ", wall right" : ", wall left"));
      test::TestWorld t;
      World& w = t.w();
      GameObject* floor = w.createObject("Floor");
      floor->setLocalPosition({0, -0.5f, 0});
      floor->addComponent<BoxCollider>()->size = {40, 1, 40};
      GameObject* wall = w.createObject("Wall");
      wall->setLocalPosition({wallX + (wallX > 0 ? 0.1f : -0.1f), 1.5f, 0});
      wall->addComponent<BoxCollider>()->size = {0.2f, 3, 8};
      GameObject* player = w.createObject("Player");
      player->tag = "Player";
      auto part = [&](const char* name, const char* mesh, vec3 pos, vec3 scale) {
        GameObject* o = w.createObject(name, player);
        o->setLocalPosition(pos);
        o->setLocalScale(scale);
        o->addComponent<MeshRenderer>()->mesh = mesh;
      };
      part("Body", "box", {0, 1.25f, 0}, {0.52f, 0.62f, 0.3f});
      part("Head", "sphere", {0, 1.76f, 0}, vec3(0.3f));
      part("RightArm", "box", {0.34f, 1.17f, 0}, {0.13f, 0.62f, 0.13f});
      part("LeftArm", "box", {-0.34f, 1.17f, 0}, {0.13f, 0.62f, 0.13f});
      GameObject* camObj = w.createObject("Main Camera");
      camObj->tag = "MainCamera";
      auto* cam = camObj->addComponent<Camera>();
      cam->fieldOfView = aimView ? 42 : 55;
      auto* orbit = camObj->addComponent<shooter::OrbitCamera>();
      orbit->player = player;
      t.frames(2);
      if (aimView)
        orbit->setTargetOffsets(shooter::AimBehaviour().aimPivotOffset, shooter::AimBehaviour().aimCamOffset);
      for (float pitch : {-40.0f, 0.0f, 25.0f}) {
        orbit->setAngles(0, pitch);
        t.frames(90);  // the offsets ease in
        const GameObject* seen = figureInView(*player, *cam);
        EXPECT_EQ(seen, nullptr) << "pitch " << pitch << ": " << (seen ? seen->name : "");
        EXPECT_LT((camObj->position().x - wallX) * (wallX > 0 ? 1 : -1), -0.1f)
            << "the camera keeps to the player's side of the wall";
      }
    }
  }
}

// Whether any part of the figure is on the line from the lens along dir.
bool figureOnRay(const Figure& fig, vec3 o, vec3 dir) {
  for (const auto& part : fig.parts)
    if (rayMeets(part, o, dir)) return true;
  return false;
}

// The aim view in the level, the player armed, standing and kneeling, looking from 20
// degrees down to 20 up: the figure fills at most 12 % of the screen, and of enemies
// around the player within 30 degrees of the crosshair (standing, crouching, or only the
// head over cover; 3 to 24 m) it hides none. Looking level or down, the hero's head and
// shoulders are on the screen: the view is over a shoulder, not past it.
TEST(OrbitCamera, AimViewLeavesTheEnemiesNearTheCrosshairInSight) {
  auto dir = std::filesystem::temp_directory_path() / ("tz-aimview-" + std::to_string(::getpid()));
  const Options o = freshRun(dir);
  {
    Game game(o);
    World& w = game.world();
    enterLevel(game, 1);
    ASSERT_EQ(w.scenes().currentName(), "GamePlay");
    // The bot fetches a weapon; then the aim goes up and stays.
    GameObject* player = w.findWithTag("Player");
    auto* shoot = player->getComponent<shooter::ShootBehaviour>();
    game.bot().resetLevel();
    game.bot().setEnabled(true);
    for (int i = 0; i < 1800 && !shoot->active(); ++i) game.step();
    game.bot().setEnabled(false);
    ASSERT_TRUE(shoot->active()) << "no weapon in hand";
    HeadlessInput& in = *game.headlessInput();
    in.setAxis("Aim", 1);
    auto* orbit = w.findComponent<shooter::OrbitCamera>();
    auto* cover = player->getComponent<shooter::CoverBehaviour>();
    const Camera& cam = *Camera::main(w);
    const float aspect = 16.0f / 9.0f;
    for (bool kneel : {false, true}) {
      if (cover && cover->crouching() != kneel) {
        in.setAxis("Crouch", 1);
        game.step();
        in.setAxis("Crouch", 0);
      }
      for (float pitch : {-20.0f, -10.0f, 0.0f, 10.0f, 15.0f, 20.0f}) {
        orbit->setAngles(orbit->angleH(), pitch);
        for (int i = 0; i < 60; ++i) game.step();
        SCOPED_TRACE(std::string(kneel ? "kneeling" : "standing") + ", pitch " + std::to_string(int(pitch)));
        ASSERT_TRUE(player->getComponent<shooter::AimBehaviour>()->aim);
        Figure fig;
        collect(*player, fig);
        const GameObject& co = cam.gameObject();
        const vec3 eye = co.position();
        const float tv = std::tan(glm::radians(cam.fieldOfView) * 0.5f), th = tv * aspect;
        // The share of the screen: rays through a grid of 64 × 36 points.
        int covered = 0, rays = 0;
        for (int y = 0; y < 36; ++y)
          for (int x = 0; x < 64; ++x, ++rays) {
            const float sx = ((x + 0.5f) / 64 * 2 - 1) * th, sy = (1 - (y + 0.5f) / 36 * 2) * tv;
            covered += figureOnRay(fig, eye, glm::normalize(co.forward() + co.right() * sx + co.up() * sy));
          }
        EXPECT_LE(covered, rays * 12 / 100)
            << "the figure fills " << 100 * covered / rays << " % of the screen";
        // The head and shoulders: what of the figure lies within half a metre of its top.
        float top = -1e9f;
        for (const auto& part : fig.parts) top = std::max(top, part.hi.y);
        int upper = 0, upperShown = 0;
        for (const auto& part : fig.parts)
          for (const auto& t : part.triangles)
            for (const vec3 q : {t.a, t.b, t.c}) {
              if (q.y < top - 0.5f) continue;
              ++upper;
              const vec3 r = q - eye;
              const float z = glm::dot(r, co.forward());
              upperShown += z > 0 && std::abs(glm::dot(r, co.right())) < z * th &&
                            std::abs(glm::dot(r, co.up())) < z * tv;
            }
        // Kneeling, the head sits lower: it shows once the view looks a little down.
        if (pitch <= (kneel ? -10 : 0)) {
          EXPECT_GE(upperShown, upper * 8 / 10) << "the hero's head and shoulders are off the screen";
        }
        // Enemies on the ground around the player, in the view's directions.
        struct Pose {
          const char* name;
          std::vector<float> heights;  // what shows of it: any one seen is enough
        };
        const Pose poses[] = {
            {"standing", {1.75f, 1.35f, 0.9f}}, {"crouching", {1.15f, 0.8f}}, {"in cover", {1.2f, 1.05f}}};
        const vec3 f = glm::normalize(vec3(co.forward().x, 0, co.forward().z));
        for (float yaw = -35; yaw <= 35; yaw += 5)
          for (float dist : {3.0f, 4.5f, 6.0f, 9.0f, 12.0f, 18.0f, 24.0f})
            for (const Pose& pose : poses) {
              const vec3 feet = player->position() + glm::angleAxis(glm::radians(-yaw), kUp) * f * dist;
              bool near = false, seen = false;
              for (float h : pose.heights) {
                const vec3 d = glm::normalize(feet + vec3(0, h, 0) - eye);
                if (glm::degrees(std::acos(std::clamp(glm::dot(d, co.forward()), -1.0f, 1.0f))) > 30)
                  continue;
                near = true;
                seen = seen || !figureOnRay(fig, eye, d);
              }
              if (near && !seen)
                ADD_FAILURE() << "a " << pose.name << " enemy " << dist << " m away at " << yaw
                              << " degrees is hidden behind the figure";
            }
      }
    }
  }
  RunStatics::resetAll();
  std::filesystem::remove_all(dir);
}

}  // namespace
