// Level play: a whole frame of the fight, the projectile layer beside raw Bullet ray
// tests, enemy navigation beside a bare detour crowd, the navmesh build and the level load.
#include <BulletCollision/CollisionDispatch/btCollisionWorld.h>
#include <BulletDynamics/Dynamics/btDiscreteDynamicsWorld.h>
#include <DetourCrowd.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

#include "../tests/support/test_world.h"
#include "engine/nav/nav_world.h"
#include "engine/physics/physics.h"
#include "engine/scene_service.h"
#include "frameworks/enemy_ai/ai_shooter.h"
#include "frameworks/enemy_ai/damage.h"
#include "frameworks/enemy_ai/projectiles.h"

using namespace tz;

namespace {

using Clock = std::chrono::steady_clock;

// GamePlay with all sixteen enemies awake; the player cannot die, so the fight goes on.
struct Level {
  test::TestWorld t{7};
  explicit Level(int warmFrames = 0) {
    t.w().scenes().readBuildList();
    t.prefs.setInt("enemycounterzs", 15);
    t.prefs.setInt("enemycounterz", 16);
    t.w().scenes().load("GamePlay");
    frames(warmFrames + 2);
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) frame();
  }
  void frame() {
    t.prefs.setFloat("curHealth", 1e6f);
    t.input.beginFrame();
    t.w().frame(1.0 / 60.0);
  }
  ai::AIProjectiles& pool() { return ai::AIProjectiles::of(t.w()); }
};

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
// 20 seconds into a fight of sixteen enemies. Target: median ≤ 170 µs, p99 ≤ 2× median.
void BM_Level_Frame16Fighting(benchmark::State& state) {
  Level level(1200);
  std::vector<double> us;
  int inFlight = 0, shooting = 0;
  for (auto _ : state) {
    auto t0 = Clock::now();
    level.frame();
    double d = std::chrono::duration<double, std::micro>(Clock::now() - t0).count();
    state.SetIterationTime(d * 1e-6);
    us.push_back(d);
    inFlight = std::max(inFlight, level.pool().inFlight());
  }
  for (auto* a : level.t.w().findComponents<ai::AIShooter>())
    shooting += a->state() == ai::AIState::Aim || a->state() == ai::AIState::Shoot;
  reportSpread(state, us);
  state.counters["projectiles_max"] = inFlight;
  state.counters["enemies_fighting"] = shooting;
}
BENCHMARK(BM_Level_Frame16Fighting)->UseManualTime()->Iterations(3000)->Unit(benchmark::kMicrosecond);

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
    shooter = level.t.w().find("AI-ShooterRebel0");
    // A pool of exactly 256: each volley replaces the last one.
    pool = level.t.w().createObject("BenchPool")->addComponent<ai::AIProjectiles>();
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
  auto& physics = run.level.t.w().system<PhysicsWorld>();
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
    nav = &level.t.w().system<NavWorld>();
    nav->updateCrowdInSteps = false;  // the benchmark steps it
    for (auto* a : level.t.w().findComponents<ai::AIShooter>()) {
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

void BM_Level_EnemyNav16_BareDetour(benchmark::State& state) {
  NavRun run;
  const NavMesh& mesh = run.nav->mesh();
  dtCrowd* crowd = dtAllocCrowd();
  crowd->init(32, 0.8f, mesh.detourMesh());
  dtCrowdAgentParams p{};
  p.radius = 0.4f;
  p.height = 1.8f;
  p.maxAcceleration = 8;
  p.maxSpeed = 3.6f;
  p.collisionQueryRange = p.radius * 12;
  p.pathOptimizationRange = p.radius * 30;
  p.separationWeight = 2;
  p.updateFlags = DT_CROWD_ANTICIPATE_TURNS | DT_CROWD_OPTIMIZE_VIS | DT_CROWD_OPTIMIZE_TOPO |
                  DT_CROWD_OBSTACLE_AVOIDANCE | DT_CROWD_SEPARATION;
  std::vector<int> ids;
  const float ext[3] = {2, 4, 2};
  for (auto& s : run.starts) ids.push_back(crowd->addAgent(&s.x, &p));
  int step = 0;
  for (auto _ : state) {
    if (step % 200 == 0)
      for (size_t i = 0; i < ids.size(); ++i) {
        const vec3& g = run.goals[(step / 200) % 2][i];
        dtPolyRef ref = 0;
        float pt[3];
        crowd->getNavMeshQuery()->findNearestPoly(&g.x, ext, crowd->getFilter(0), &ref, pt);
        crowd->requestMoveTarget(ids[i], ref, pt);
      }
    crowd->update(0.02f, nullptr);
    ++step;
  }
  dtFreeCrowd(crowd);
}
BENCHMARK(BM_Level_EnemyNav16_BareDetour)->Unit(benchmark::kMicrosecond);

// The navmesh of the level's geometry, as built on the first enemy's wake. Target ≤ 50 ms.
void BM_Level_NavmeshBuild(benchmark::State& state) {
  Level level;
  auto& nav = level.t.w().system<NavWorld>();
  for (auto _ : state) benchmark::DoNotOptimize(nav.rebuild());
  state.counters["polys"] = nav.mesh().polygonCount();
}
BENCHMARK(BM_Level_NavmeshBuild)->Unit(benchmark::kMillisecond);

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
