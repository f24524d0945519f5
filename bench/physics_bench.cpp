#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>

#include <vector>

#include "engine/physics/physics.h"
#include "engine/world.h"
#include "platform/random.h"

using namespace tz;

namespace {

// 50 boxes on four layers over a 40 × 40 floor, and 256 fixed rays through them.
struct RayScene {
  World world{Services{}, ""};
  PhysicsWorld* physics = nullptr;
  std::vector<std::pair<vec3, vec3>> rays;
  GameObject* shooter = nullptr;
  RayScene() {
    Random rng(3);
    GameObject* floor = world.createObject("floor");
    floor->setLocalPosition({0, -0.5f, 0});
    floor->addComponent<BoxCollider>()->size = {40, 1, 40};
    for (int i = 0; i < 49; ++i) {
      GameObject* o = world.createObject("box");
      o->setLocalPosition({rng.rangef(-18, 18), rng.rangef(0.5f, 2), rng.rangef(-18, 18)});
      o->setEulerAngles({0, rng.rangef(0, 90), 0});
      o->layer = i % 4;
      o->addComponent<BoxCollider>()->size = {rng.rangef(0.5f, 3), rng.rangef(1, 3), rng.rangef(0.5f, 3)};
      if (i == 0) shooter = o;
    }
    world.frame(0.02);
    physics = &world.system<PhysicsWorld>();
    for (int i = 0; i < 256; ++i) {
      vec3 from{rng.rangef(-20, 20), rng.rangef(0.2f, 2), rng.rangef(-20, 20)};
      vec3 to{rng.rangef(-20, 20), rng.rangef(0, 2), rng.rangef(-20, 20)};
      rays.push_back({from, glm::normalize(to - from)});
    }
  }
};

// Must stay unchanged by its users, since each later benchmark gets the same instance.
RayScene& rayScene() {
  static RayScene s;
  return s;
}

constexpr float kRayLength = 50;

void BM_Ray_RawBulletRayTest(benchmark::State& state) {
  RayScene& s = rayScene();
  btDiscreteDynamicsWorld* bw = s.physics->bulletWorld();
  size_t i = 0, hits = 0;
  for (auto _ : state) {
    // The mask wraps the index because there are exactly 256 rays: 255 stays 255, 256 becomes 0.
    // Another ray count needs another wrap.
    auto& r = s.rays[i++ & 255];
    btVector3 from(r.first.x, r.first.y, r.first.z);
    // From (0, 1, 0) with direction (0.6, 0, 0.8) the end is (30, 1, 40).
    vec3 t = r.first + r.second * kRayLength;
    btVector3 to(t.x, t.y, t.z);
    // Made anew for each ray: the callback remembers its closest fraction, and a reused one would
    // reject farther hits on later rays.
    btCollisionWorld::ClosestRayResultCallback cb(from, to);
    bw->rayTest(from, to, cb);
    hits += cb.hasHit();
    benchmark::DoNotOptimize(cb.m_hitPointWorld);
  }
  state.counters["hit%"] = 100.0 * double(hits) / double(state.iterations());
}
BENCHMARK(BM_Ray_RawBulletRayTest);

void BM_Ray_GameClosest(benchmark::State& state) {
  RayScene& s = rayScene();
  size_t i = 0, hits = 0;
  RayHit h;
  for (auto _ : state) {
    auto& r = s.rays[i++ & 255];
    hits += s.physics->raycast(r.first, r.second, kRayLength, h);
    benchmark::DoNotOptimize(h);
  }
  state.counters["hit%"] = 100.0 * double(hits) / double(state.iterations());
}
BENCHMARK(BM_Ray_GameClosest);

// What a projectile asks: a layer mask and its shooter left out.
void BM_Ray_GameMaskedIgnoringShooter(benchmark::State& state) {
  RayScene& s = rayScene();
  RayFilter f;
  f.ignore = {s.shooter};
  size_t i = 0;
  RayHit h;
  for (auto _ : state) {
    auto& r = s.rays[i++ & 255];
    benchmark::DoNotOptimize(s.physics->raycast(r.first, r.second, kRayLength, h, ~(1u << 3), false, &f));
  }
}
BENCHMARK(BM_Ray_GameMaskedIgnoringShooter);

void BM_Ray_RawBulletAllHits(benchmark::State& state) {
  RayScene& s = rayScene();
  btDiscreteDynamicsWorld* bw = s.physics->bulletWorld();
  size_t i = 0;
  for (auto _ : state) {
    auto& r = s.rays[i++ & 255];
    btVector3 from(r.first.x, r.first.y, r.first.z);
    vec3 t = r.first + r.second * kRayLength;
    btVector3 to(t.x, t.y, t.z);
    // Hits are appended to the callback's arrays, so a fresh one per ray keeps counts from piling
    // up; growing those arrays is part of the time.
    btCollisionWorld::AllHitsRayResultCallback cb(from, to);
    bw->rayTest(from, to, cb);
    benchmark::DoNotOptimize(cb.m_hitFractions.size());
  }
}
BENCHMARK(BM_Ray_RawBulletAllHits);

void BM_Ray_GameAllHitsSorted(benchmark::State& state) {
  RayScene& s = rayScene();
  size_t i = 0;
  for (auto _ : state) {
    auto& r = s.rays[i++ & 255];
    benchmark::DoNotOptimize(s.physics->raycastAll(r.first, r.second, kRayLength));
  }
}
BENCHMARK(BM_Ray_GameAllHitsSorted);

// One physics step of a level in play: static arena, 16 moving kinematic capsules,
// a few crates settling. For the frame budget, no baseline: it is Bullet's own step.
void BM_PhysicsStep_Level(benchmark::State& state) {
  World world{Services{}, ""};
  Random rng(5);
  GameObject* floor = world.createObject("floor");
  floor->setLocalPosition({0, -0.5f, 0});
  floor->addComponent<BoxCollider>()->size = {60, 1, 60};
  for (int i = 0; i < 40; ++i) {
    GameObject* o = world.createObject("cover");
    o->setLocalPosition({rng.rangef(-28, 28), 1, rng.rangef(-28, 28)});
    o->addComponent<BoxCollider>()->size = {2, 2, 2};
  }
  std::vector<GameObject*> enemies;
  for (int i = 0; i < 16; ++i) {
    GameObject* o = world.createObject("enemy");
    o->setLocalPosition({-20 + 2.5f * float(i), 0.9f, 10});
    auto* c = o->addComponent<CapsuleCollider>();
    c->radius = 0.35f;
    c->height = 1.8f;
    o->addComponent<Rigidbody>()->isKinematic = true;
    enemies.push_back(o);
  }
  for (int i = 0; i < 4; ++i) {
    GameObject* o = world.createObject("crate");
    o->setLocalPosition({float(i) * 3, 3, -10});
    o->addComponent<BoxCollider>();
    o->addComponent<Rigidbody>()->mass = 20;
  }
  world.frame(0.02);
  PhysicsWorld& pw = world.system<PhysicsWorld>();
  int frame = 0;
  for (auto _ : state) {
    ++frame;
    for (size_t i = 0; i < enemies.size(); ++i) {
      vec3 p = enemies[i]->localPosition();
      p.z = 10 + std::sin(float(frame) * 0.02f + float(i));
      enemies[i]->setLocalPosition(p);
    }
    pw.fixedStep(0.02);
  }
}
BENCHMARK(BM_PhysicsStep_Level);

}  // namespace
