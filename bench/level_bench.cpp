// Level play: a whole frame of the fight, the projectile layer beside raw Bullet ray
// tests, enemy navigation beside a bare detour crowd, the navmesh build and the level load.
#include <BulletCollision/CollisionDispatch/btCollisionWorld.h>
#include <BulletDynamics/Dynamics/btDiscreteDynamicsWorld.h>
#include <DetourCrowd.h>
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <vector>

#include "../tests/support/test_world.h"
#include "engine/nav/nav_world.h"
#include "engine/physics/physics.h"
#include "engine/prefs.h"
#include "engine/run_static.h"
#include "engine/scene_service.h"
#include "frameworks/enemy_ai/ai_shooter.h"
#include "frameworks/enemy_ai/damage.h"
#include "frameworks/enemy_ai/engagement.h"
#include "frameworks/enemy_ai/projectiles.h"
#include "frameworks/shooter/interactive_weapon.h"
#include "frameworks/shooter/orbit_camera.h"
#include "frameworks/shooter/shoot_behaviour.h"
#include "state/keys.h"

using namespace tz;

namespace {

using Clock = std::chrono::steady_clock;

// GamePlay with all sixteen enemies awake; the player cannot die, so the fight goes on.
// The world is the test world's, or one on a file-backed store (as the game runs it:
// changes reach the file through the store's writer thread).
struct Level {
  std::filesystem::path dir;
  std::unique_ptr<Prefs> filePrefs;
  std::unique_ptr<test::TestWorld> tw;
  std::unique_ptr<World> fileWorld;
  HeadlessAudio audio;
  HeadlessInput input;
  RecordingApp app;
  RecordingGui gui;
  test::NullHttp http;
  Prefs* prefs = nullptr;
  World* world = nullptr;

  explicit Level(int warmFrames = 0, bool fileBacked = false, const char* scene = "GamePlay") {
    if (fileBacked) {
      RunStatics::resetAll();
      dir = std::filesystem::temp_directory_path() / ("tz-level-bench-" + std::to_string(::getpid()));
      std::filesystem::remove_all(dir);
      std::filesystem::create_directories(dir);
      filePrefs = std::make_unique<Prefs>(dir / "prefs.json", nullptr);
      prefs = filePrefs.get();
      fileWorld =
          std::make_unique<World>(Services{&audio, &input, &app, &http, &gui, prefs}, TZ_BUILD_ASSETS, 7);
      world = fileWorld.get();
    } else {
      tw = std::make_unique<test::TestWorld>(7);
      prefs = &tw->prefs;
      world = &tw->w();
    }
    w().scenes().readBuildList();
    prefs->setInt("enemycounterzs", 15);
    prefs->setInt("enemycounterz", 16);
    w().scenes().load(scene);
    frames(warmFrames + 2);
  }
  ~Level() {
    if (!fileWorld) return;
    fileWorld.reset();
    filePrefs.reset();
    RunStatics::resetAll();
    std::filesystem::remove_all(dir);
  }
  World& w() { return *world; }
  HeadlessInput& in() { return tw ? tw->input : input; }
  void frames(int n) {
    for (int i = 0; i < n; ++i) frame();
  }
  bool firing = false;
  int64_t frameNo = 0;
  void frame() {
    prefs->set(keys::kCurHealth, 1e6f);
    in().beginFrame();
    // Aiming fires a shot whenever the fire control was let go since the last one.
    if (firing) in().setAxis("Fire1", float(++frameNo & 1));
    w().frame(1.0 / 60.0);
  }
  ai::AIProjectiles& pool() { return ai::AIProjectiles::of(w()); }

  // The player picks up the first weapon (brought to its feet), with endless bullets, and
  // aims and fires from then on, turned towards the nearest enemy.
  shooter::ShootBehaviour* armPlayer() {
    GameObject* player = w().find("Player");
    auto* shoot = player ? player->getComponent<shooter::ShootBehaviour>() : nullptr;
    auto weapons = w().findComponents<shooter::InteractiveWeapon>();
    if (!shoot || weapons.empty()) return nullptr;
    shooter::InteractiveWeapon* gun = weapons.front();
    gun->magazineSize = gun->mag = 1 << 30;
    gun->gameObject().setPosition(player->position() + vec3(0, 0.3f, 0.4f));
    frames(2);
    in().setAxis("Pick", 1);
    frame();
    in().setAxis("Pick", 0);
    in().setAxis("Aim", 1);
    firing = true;
    if (auto* cam = w().findComponent<shooter::OrbitCamera>())
      cam->aimAt(w().find("AI-ShooterRebel0")->position());
    return shoot;
  }
};

// One frame, timed by hand (the benchmark's own clock would count the loop around it).
void timedFrame(benchmark::State& state, Level& level, std::vector<double>& us) {
  auto t0 = Clock::now();
  level.frame();
  double d = std::chrono::duration<double, std::micro>(Clock::now() - t0).count();
  state.SetIterationTime(d * 1e-6);
  us.push_back(d);
}

void reportSpread(benchmark::State& state, std::vector<double>& us) {
  if (us.empty()) return;
  std::sort(us.begin(), us.end());
  const double median = us[us.size() / 2];
  const double p99 = us[std::min(us.size() - 1, us.size() * 99 / 100)];
  state.counters["median_us"] = median;
  state.counters["p99_us"] = p99;
  state.counters["p99_per_median"] = p99 / median;
}

// The whole game logic of one frame (physics steps, AI, projectiles, rules, UI pass),
// 20 seconds into a fight of sixteen enemies, the player firing, on a file-backed store.
// Goal: median <= 60 us, p99 <= 2x median.
void BM_Level_Frame16Fighting(benchmark::State& state) {
  Level level(0, true);
  auto* shoot = level.armPlayer();
  if (!shoot) return state.SkipWithError("the player could not arm");
  // The whole crowd fires, whatever the level's tuning lets through at once.
  ai::Engagement::of(level.w()).setLimit(0);
  level.frames(1200);
  std::vector<double> us;
  us.reserve(size_t(state.max_iterations));
  int inFlight = 0, shooting = 0;
  const int shots0 = shoot->shotsFired();
  for (auto _ : state) {
    timedFrame(state, level, us);
    inFlight = std::max(inFlight, level.pool().inFlight());
  }
  for (auto* a : level.w().findComponents<ai::AIShooter>())
    shooting += a->state() == ai::AIState::Aim || a->state() == ai::AIState::Shoot;
  reportSpread(state, us);
  state.counters["projectiles_max"] = inFlight;
  state.counters["enemies_fighting"] = shooting;
  state.counters["player_shots_per_s"] =
      double(shoot->shotsFired() - shots0) / (double(state.iterations()) / 60);
}
BENCHMARK(BM_Level_Frame16Fighting)->UseManualTime()->Iterations(3000)->Unit(benchmark::kMicrosecond);

// 256 enemies awake in the level (the crowd bench scene), every one moving. Goal: median <= 1 ms.
void BM_Level_Frame256Moving(benchmark::State& state) {
  Level level(120, true, "CrowdBench256");
  std::vector<double> us;
  us.reserve(size_t(state.max_iterations));
  auto enemies = level.w().findComponents<ai::AIShooter>();
  std::vector<vec3> before;
  for (auto* a : enemies) before.push_back(a->gameObject().position());
  for (auto _ : state) timedFrame(state, level, us);
  int moving = 0;
  for (size_t i = 0; i < enemies.size(); ++i)
    moving += glm::length(enemies[i]->gameObject().position() - before[i]) > 0.5f;
  reportSpread(state, us);
  state.counters["moving"] = moving;
}
BENCHMARK(BM_Level_Frame256Moving)->UseManualTime()->Iterations(600)->Unit(benchmark::kMicrosecond);

// Baseline: the frame of a world with no objects.
void BM_Level_FrameEmptyWorld(benchmark::State& state) {
  test::TestWorld t;
  std::vector<double> us;
  for (auto _ : state) {
    auto t0 = Clock::now();
    t.w().frame(1.0 / 60.0);
    double d = std::chrono::duration<double, std::micro>(Clock::now() - t0).count();
    state.SetIterationTime(d * 1e-6);
    us.push_back(d);
  }
  reportSpread(state, us);
}
BENCHMARK(BM_Level_FrameEmptyWorld)->UseManualTime()->Iterations(3000)->Unit(benchmark::kMicrosecond);

// 256 projectiles across the arena, one step each, against the same 256 segments as raw
// Bullet ray tests. The projectile layer adds its filter (shooter and ignore tags) and hit
// handling; the ratio is the layer's cost.
struct ProjectileRun {
  Level level;
  std::vector<std::pair<vec3, vec3>> shots;  // origin, direction
  GameObject* shooter = nullptr;
  ai::AIProjectiles* pool = nullptr;
  std::shared_ptr<ai::ProjectileProfile> profile = std::make_shared<ai::ProjectileProfile>();
  float dt = 1.0f / 60;
  ProjectileRun() {
    Random rng(5);
    shooter = level.w().find("AI-ShooterRebel0");
    // A pool of exactly 256: each volley replaces the last one.
    pool = level.w().createObject("BenchPool")->addComponent<ai::AIProjectiles>();
    pool->capacity = 256;
    pool->tracers = 0;
    profile->ignoreTags = {"Enemy"};
    profile->layerMask = ai::kShotMask;
    profile->lifetime = 100;
    for (int i = 0; i < 256; ++i) {
      vec3 from{rng.rangef(-28, 28), rng.rangef(0.3f, 2.5f), rng.rangef(-28, 28)};
      float a = rng.rangef(0, 6.283f);
      shots.push_back({from, vec3(std::cos(a), rng.rangef(-0.05f, 0.05f), std::sin(a))});
    }
  }
};

void BM_Level_ProjectileStep256(benchmark::State& state) {
  ProjectileRun run;
  auto& pool = *run.pool;
  uint64_t hits0 = pool.hits();
  for (auto _ : state) {
    state.PauseTiming();
    for (auto& [o, d] : run.shots) pool.fire(run.shooter, o, d, run.profile);
    state.ResumeTiming();
    pool.step(run.dt);
  }
  state.counters["hits_per_step"] = double(pool.hits() - hits0) / double(state.iterations());
}
BENCHMARK(BM_Level_ProjectileStep256)->Unit(benchmark::kMicrosecond);

void BM_Level_ProjectileRawRayTest256(benchmark::State& state) {
  ProjectileRun run;
  auto& physics = run.level.w().system<PhysicsWorld>();
  btDiscreteDynamicsWorld* bw = physics.bulletWorld();
  const float len = run.profile->speed * run.dt + run.profile->ahead;
  int hits = 0;
  for (auto _ : state) {
    // The same timer pause as the projectile side pays for its volley.
    state.PauseTiming();
    state.ResumeTiming();
    physics.syncTransforms();
    hits = 0;
    for (auto& [o, d] : run.shots) {
      btVector3 from(o.x, o.y, o.z), to(o.x + d.x * len, o.y + d.y * len, o.z + d.z * len);
      btCollisionWorld::ClosestRayResultCallback cb(from, to);
      bw->rayTest(from, to, cb);
      hits += cb.hasHit();
    }
    benchmark::DoNotOptimize(hits);
  }
  state.counters["hits_per_step"] = hits;
}
BENCHMARK(BM_Level_ProjectileRawRayTest256)->Unit(benchmark::kMicrosecond);

// Enemy navigation: the level's crowd with its sixteen agents (one crowd step and the
// per-enemy reads the AI makes) beside a bare dtCrowd with sixteen agents and the same
// targets on the same navmesh.
struct NavRun {
  Level level;
  NavWorld* nav = nullptr;
  std::vector<vec3> starts;
  std::vector<vec3> goals[2];
  NavRun() {
    nav = &level.w().system<NavWorld>();
    nav->updateCrowdInSteps = false;  // the benchmark steps it
    for (auto* a : level.w().findComponents<ai::AIShooter>()) {
      a->enabled = false;
      starts.push_back(a->gameObject().position());
    }
    Random rng(9);
    for (auto& g : goals)
      for (size_t i = 0; i < starts.size(); ++i) {
        vec3 p;
        while (!nav->mesh().nearestPoint({rng.rangef(-28, 28), 0, rng.rangef(-28, 28)}, p)) {
        }
        g.push_back(p);
      }
  }
};

void BM_Level_EnemyNav16(benchmark::State& state) {
  NavRun run;
  // The crowd class the enemies move in, on the level's navmesh, with their settings.
  NavCrowd crowd{32, 0.8f};
  crowd.init(run.nav->mesh());
  std::vector<int> ids;
  for (auto& s : run.starts) ids.push_back(crowd.addAgent(s, 0.4f, 3.6f));
  int step = 0;
  vec3 sink{0};
  for (auto _ : state) {
    if (step % 200 == 0)
      for (size_t i = 0; i < ids.size(); ++i) crowd.setTarget(ids[i], run.goals[(step / 200) % 2][i]);
    crowd.update(0.02f);
    for (int id : ids) sink += crowd.position(id) + crowd.velocity(id);
    ++step;
  }
  benchmark::DoNotOptimize(sink);
  state.counters["agents"] = double(ids.size());
}
BENCHMARK(BM_Level_EnemyNav16)->Unit(benchmark::kMicrosecond);

// Baseline: the same crowd (built by the engine's class, so the Detour avoidance settings,
// agent parameters and update flags are the ones the enemies move with), stepped through
// its bare dtCrowd, the positions and velocities read straight from Detour's agents and
// summed into a result the compiler must keep.
void BM_Level_EnemyNav16_BareDetour(benchmark::State& state) {
  NavRun run;
  NavCrowd crowd{32, 0.8f};
  crowd.init(run.nav->mesh());
  std::vector<int> ids;
  for (auto& s : run.starts) ids.push_back(crowd.addAgent(s, 0.4f, 3.6f));
  dtCrowd* raw = crowd.detourCrowd();
  int step = 0;
  float sink = 0;
  for (auto _ : state) {
    if (step % 200 == 0)
      for (size_t i = 0; i < ids.size(); ++i) crowd.setTarget(ids[i], run.goals[(step / 200) % 2][i]);
    raw->update(0.02f, nullptr);
    for (int i = 0; i < raw->getAgentCount(); ++i) {
      const dtCrowdAgent* a = raw->getAgent(i);
      if (a->active) sink += a->npos[0] + a->npos[2] + a->vel[0] + a->vel[2];
    }
    ++step;
  }
  benchmark::DoNotOptimize(sink);
}
BENCHMARK(BM_Level_EnemyNav16_BareDetour)->Unit(benchmark::kMicrosecond);

// The navmesh of the level's geometry, as built on the first enemy's wake. Target ≤ 50 ms.
void BM_Level_NavmeshBuild(benchmark::State& state) {
  Level level;
  auto& nav = level.w().system<NavWorld>();
  nav.offerBaked({});  // the build itself, not the arena's baked mesh
  for (auto _ : state) benchmark::DoNotOptimize(nav.rebuild());
  state.counters["polys"] = nav.mesh().polygonCount();
}
BENCHMARK(BM_Level_NavmeshBuild)->Unit(benchmark::kMillisecond);

// The same mesh from the arena's baked file, as a level load takes it; beside the build
// above, which is the work it saves (both end in the same mesh and crowd).
void BM_Level_NavmeshFromBaked(benchmark::State& state) {
  Level level;
  auto& nav = level.w().system<NavWorld>();
  const std::vector<unsigned char> baked = nav.bakedFile();
  for (auto _ : state) {
    nav.offerBaked(baked);
    benchmark::DoNotOptimize(nav.rebuild());
  }
  state.counters["baked"] = nav.lastWasBaked();
}
BENCHMARK(BM_Level_NavmeshFromBaked)->Unit(benchmark::kMillisecond);

// Loading "GamePlay" in all: parsing, checking and creating the scene, the creation steps
// with the enemies' wake and the navmesh, in the frame that replaces the scene. Target ≤ 100 ms.
void BM_Level_LoadGamePlay(benchmark::State& state) {
  test::TestWorld t{3};
  t.w().scenes().readBuildList();
  t.prefs.setInt("enemycounterzs", 15);
  for (auto _ : state) {
    t.w().scenes().load("GamePlay");
    t.w().frame(1.0 / 60.0);
  }
}
BENCHMARK(BM_Level_LoadGamePlay)->Unit(benchmark::kMillisecond);

}  // namespace
