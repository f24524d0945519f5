// Minutes of the real level in every arena with all sixteen enemies awake and the player
// kept alive: nobody falls through the floor or leaves the arena, everyone keeps fighting.
// And the props' models cover what their colliders block.
#include <gtest/gtest.h>

#include <map>

#include "audio/bgsoundscript.h"
#include "audio/show_sound.h"
#include "dressing/footsteps.h"
#include "dressing/surface_steps.h"
#include "engine/model/pose.h"
#include "engine/physics/physics.h"
#include "engine/render.h"
#include "engine/scene_service.h"
#include "engine/ui.h"
#include "frameworks/enemy_ai/ai_shooter.h"
#include "frameworks/enemy_ai/projectiles.h"
#include "frameworks/shooter/interactive_weapon.h"
#include "frameworks/shooter/shoot_behaviour.h"
#include "level/arena_picker.h"
#include "level/hit_feedback.h"
#include "level/play_level.h"
#include "state/selected_level.h"
#include "support/test_world.h"

namespace tz {
namespace {

// Ten minutes in the yard, three in each other arena.
TEST(LevelArena, MinutesOfFightingStayInsideEveryArena) {
  for (int level = 1; level <= 6; ++level) {
    test::TestWorld t(5);
    ASSERT_NO_FATAL_FAILURE(test::playWithEveryEnemy(t, level));
    SCOPED_TRACE(t.w().findComponent<ArenaPicker>()->arenaName());
    auto enemies = t.w().findComponents<ai::AIShooter>();
    ASSERT_EQ(enemies.size(), 16u);
    for (auto* e : enemies) EXPECT_TRUE(e->onNavMesh()) << e->gameObject().name;

    const int frames = level == 1 ? 36000 : 10800;
    int maxInFlight = 0;
    float closest = 1e9f;
    for (int frame = 0; frame < frames; ++frame) {
      t.prefs.setFloat("curHealth", 1e9f);  // the player outlives the run
      t.frames(1);
      if (frame % 30) continue;
      maxInFlight = std::max(maxInFlight, t.w().findComponent<ai::AIProjectiles>()->inFlight());
      for (auto* e : enemies) {
        const vec3 p = e->gameObject().position();
        ASSERT_LT(std::abs(p.x), 32.0f) << e->gameObject().name << " at frame " << frame;
        ASSERT_LT(std::abs(p.z), 32.0f) << e->gameObject().name << " at frame " << frame;
        ASSERT_GT(p.y, -0.05f) << e->gameObject().name << " at frame " << frame;
        ASSERT_LT(p.y, 0.6f) << e->gameObject().name << " at frame " << frame;
        closest = std::min(closest, glm::length(p - t.w().find("Player")->position()));
      }
    }
    for (auto* e : enemies) EXPECT_GT(e->shotsFired(), frames / 360) << e->gameObject().name;
    EXPECT_GT(maxInFlight, 0);
    EXPECT_LT(closest, 15.0f);  // they came for the player
    EXPECT_EQ(t.prefs.getInt("deadzone"), 0);
  }
}

// The player's bar shows the health as a share of its range: full at the start, 40 %
// after a loss to 40 (a bar given 0..1 against a 0..100 range would look empty all game).
TEST(LevelArena, PlayerHealthBarShowsTheHealthLeft) {
  test::TestWorld t;
  ASSERT_EQ(t.w().scenes().readBuildList(), "");
  t.w().scenes().load("GamePlay");
  t.frames(2);
  GameObject* bar = t.w().findWithTag("playerhealth");
  ASSERT_NE(bar, nullptr);
  const Slider* s = bar->getComponent<Slider>();
  ASSERT_NE(s, nullptr);
  auto shown = [&] { return (s->value - s->minValue) / (s->maxValue - s->minValue); };
  EXPECT_FLOAT_EQ(shown(), 1.0f);
  t.prefs.setFloat("curHealth", 40);
  t.frames(1);
  EXPECT_NEAR(shown(), 0.4f, 1e-4f);
}

struct Bounds {
  vec3 lo{1e9f}, hi{-1e9f};
  void add(vec3 p) { lo = glm::min(lo, p), hi = glm::max(hi, p); }
  bool empty() const { return lo.x > hi.x; }
};

// The drawn models on an object and below it, in world space, at rest.
void addModels(const GameObject& o, Bounds& b) {
  if (auto* mr = o.getComponent<MeshRenderer>(); mr && mr->model() && mr->visible) {
    const Model& m = *mr->model();
    std::vector<glm::mat4> nodes;
    nodeMatrices(m, restPose(m), nodes);
    for (size_t n = 0; n < m.nodes.size(); ++n)
      if (m.nodes[n].mesh >= 0)
        for (const ModelPrimitive& p : m.meshes[m.nodes[n].mesh].primitives)
          for (vec3 v : p.positions) b.add(vec3(o.localToWorld() * nodes[n] * glm::vec4(v, 1)));
  }
  for (const GameObject* c : o.children()) addModels(*c, b);
}

// Every arena: no part of a box goes undrawn (an invisible wall).
TEST(LevelArena, EveryBoxOfEveryArenaIsDrawnByAModelThatFillsIt) {
  for (int level = 1; level <= 6; ++level) {
    test::TestWorld t(5);
    ASSERT_EQ(t.w().scenes().readBuildList(), "");
    SelectedLevel::value() = level;
    t.w().scenes().load("GamePlay");
    t.frames(1);
    SCOPED_TRACE(t.w().findComponent<ArenaPicker>()->arenaName());
    int props = 0;
    for (const char* group : {"Arena", "Cover"})
      for (const GameObject* o : t.w().find(group)->children()) {
        auto* box = o->getComponent<BoxCollider>();
        const auto* mr = o->getComponent<MeshRenderer>();
        if (!box || (mr && !mr->model())) continue;  // the ground is a plane, a primitive fills its box
        SCOPED_TRACE(o->name);
        Bounds solid, drawn;
        std::vector<vec3> tris;
        box->worldTriangles(tris);
        for (vec3 v : tris) solid.add(v);
        addModels(*o, drawn);
        ASSERT_FALSE(drawn.empty());
        // No part of the box goes undrawn (an invisible wall); caps and roofs may stand
        // proud of it, by no more than a roof's overhang.
        constexpr float kGap = 0.12f, kOverhang = 0.5f;
        for (int k = 0; k < 3; ++k) {
          EXPECT_LE(drawn.lo[k], solid.lo[k] + kGap) << "axis " << k;
          EXPECT_GE(drawn.hi[k], solid.hi[k] - kGap) << "axis " << k;
          EXPECT_GE(drawn.lo[k], solid.lo[k] - kOverhang) << "axis " << k;
          EXPECT_LE(drawn.hi[k], solid.hi[k] + kOverhang) << "axis " << k;
        }
        ++props;
      }
    if (level == 1) {
      EXPECT_EQ(props, 4 + 4 + 8 + 8 + 12 + 3);  // walls, towers, low and high cover, crates, containers
    }
    EXPECT_GT(props, 5);
  }
}

// The level's ground speaks: steps on the steel deck ring, on the lawn they swish, on the
// yard's stone they keep the plain clips.
TEST(LevelArena, StepsSoundTheGroundThePlayerWalksOn) {
  test::TestWorld t(5);
  ASSERT_EQ(t.w().scenes().readBuildList(), "");
  t.prefs.setInt("enemycounterzs", 0);
  t.prefs.setInt("enemycounterz", 1);
  t.w().scenes().load("GamePlay");
  t.frames(2);
  GameObject* player = t.w().find("Player");
  ASSERT_NE(player, nullptr);
  auto family = [&](const AudioClip* c) -> std::string {
    for (const char* f : {"footstep_metal_", "footstep_grass_", "footstep_"})
      for (int k = 1; k <= 4; ++k)
        if (c == t.w().assets().clip(std::string("sounds/") + f + std::to_string(k) + ".wav")) return f;
    return "";
  };
  struct Case {
    const char* ground;
    vec3 at;
    const char* family;
  } cases[] = {
      {"SteelDeck", {0, 0.06f, -21}, "footstep_metal_"},
      {"Lawn", {-19, 0.03f, -21}, "footstep_grass_"},
      {"stone", {-8, 0, -21}, "footstep_"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ground);
    std::map<std::string, int> steps;
    for (int run = 0; run < 6; ++run) {
      player->setPosition(c.at);  // back to the middle: the patches are a few strides across
      t.input.setAxis("Vertical", 1);
      const size_t before = t.audio.plays().size();
      t.frames(20);
      t.input.setAxis("Vertical", 0);
      t.frames(10);
      for (size_t i = before; i < t.audio.plays().size(); ++i) {
        std::string f = family(t.audio.plays()[i].clip);
        if (!f.empty()) ++steps[f];
      }
    }
    EXPECT_GE(steps[c.family], 4);
    EXPECT_EQ(steps.size(), 1u);
  }
}

// Every event of a fight is heard as itself: no two events share a clip, and none is
// silent. (Surfaces of one material may share theirs: a car rings like a container.)
TEST(LevelArena, EveryEventHasASoundOfItsOwn) {
  test::TestWorld t(5);
  ASSERT_EQ(t.w().scenes().readBuildList(), "");
  t.w().scenes().load("GamePlay");
  t.frames(2);
  std::map<std::string, std::vector<const AudioClip*>> events;
  auto weapon = [&](const char* name) -> shooter::InteractiveWeapon& {
    GameObject* o = t.w().find(name);
    EXPECT_NE(o, nullptr) << name;
    return *o->getComponent<shooter::InteractiveWeapon>();
  };
  for (const char* w : {"Rifle0", "Pistol0"}) {
    auto& iw = weapon(w);
    events[std::string(w) + " shot"] = {iw.shotSound};
    events[std::string(w) + " reload"] = {iw.reloadSound};
  }
  events["empty click"] = {weapon("Rifle0").emptySound};
  EXPECT_EQ(weapon("Pistol0").emptySound, weapon("Rifle0").emptySound);
  EXPECT_EQ(weapon("Pistol0").pickSound, weapon("Rifle0").pickSound);
  events["pick up"] = {weapon("Rifle0").pickSound};

  GameObject* player = t.w().find("Player");
  auto* shoot = player->getComponent<shooter::ShootBehaviour>();
  events["impact default"] = {shoot->impactSound};
  events["impact body"] = {shoot->bodyImpactSound};
  std::map<std::string, const AudioClip*> byTag;
  for (size_t i = 0; i < shoot->impactTags.size(); ++i)
    byTag[shoot->impactTags[i]] = shoot->impactSounds.at(i);
  EXPECT_EQ(byTag["Vehicle"], byTag["Metal"]);
  events["impact metal"] = {byTag["Metal"]};
  events["impact wood"] = {byTag["Crate"]};

  events["steps"] = player->getComponent<Footsteps>()->stepClips;
  for (const auto& c : player->components())
    if (auto* s = dynamic_cast<SurfaceSteps*>(c.get())) events["steps on " + s->surfaceTag] = s->stepClips;
  EXPECT_TRUE(events.count("steps on Metal") && events.count("steps on Grass"));

  auto* fb = t.w().findComponent<HitFeedback>();
  events["hit confirm"] = {fb->hitSound};
  events["kill confirm"] = {fb->killSound};
  events["hurt"] = {fb->hurtSound};
  auto* service = Bgsoundscript::Instance();
  ASSERT_NE(service, nullptr);
  events["death"] = {service->failedSound};
  events["victory"] = {service->completedSound};
  events["ui click"] = {service->impact};
  GameObject* failed = t.w().findAny("FailedPanel");
  ASSERT_NE(failed, nullptr);
  events["defeat"] = {failed->getComponent<ShowSound>()->clip};

  std::map<std::string, std::string> owner;  // clip path -> the event that uses it
  for (const auto& [event, clips] : events)
    for (const AudioClip* c : clips) {
      ASSERT_NE(c, nullptr) << event << " is silent";
      auto [it, fresh] = owner.emplace(c->path(), event);
      EXPECT_TRUE(fresh || it->second == event)
          << event << " sounds like " << it->second << ": " << c->path();
    }
}

}  // namespace
}  // namespace tz
