// The player's shooting and aiming steps (with the game's hooks) per frame, beside a bare
// Bullet ray test of the same shot ray.
#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>

#include "backends/headless/headless_audio.h"
#include "backends/headless/headless_input.h"
#include "engine/animator.h"
#include "engine/physics/physics.h"
#include "engine/prefs.h"
#include "engine/render.h"
#include "engine/world.h"
#include "frameworks/shooter/aim_behaviour.h"
#include "frameworks/shooter/interactive_weapon.h"
#include "frameworks/shooter/orbit_camera.h"
#include "frameworks/shooter/player_motor.h"
#include "frameworks/shooter/shoot_behaviour.h"
#include "level/enemy_health.h"
#include "platform/app.h"
#include "platform/gui.h"

using namespace tz;
using namespace tz::shooter;

namespace {

// An armed player aiming at an enemy 15 units away across a floor with 40 crates.
struct AimScene {
  HeadlessAudio audio;
  HeadlessInput input;
  RecordingApp app;
  RecordingGui gui;
  Prefs prefs;
  World world{Services{&audio, &input, &app, nullptr, &gui, &prefs}, TZ_BUILD_ASSETS};
  AimBehaviour* aim = nullptr;
  ShootBehaviour* shoot = nullptr;
  InteractiveWeapon* rifle = nullptr;
  GameObject* cam = nullptr;

  GameObject* box(vec3 pos, vec3 size) {
    GameObject* o = world.createObject("box");
    o->setLocalPosition(pos);
    o->addComponent<BoxCollider>()->size = size;
    return o;
  }
  AimScene() {
    box({0, -0.5f, 0}, {60, 1, 60});
    Random rng(5);
    for (int i = 0; i < 40; ++i)
      box({rng.rangef(-25, 25), 0.6f, rng.rangef(-25, -3)}, vec3(1.2f));  // behind the player
    GameObject* enemy = box({0, 1.45f, 15}, {0.8f, 1.9f, 0.8f});
    enemy->addComponent<HealthManager>();
    cam = world.createObject("Main Camera");
    cam->tag = "MainCamera";
    cam->addComponent<Camera>();
    auto* orbit = cam->addComponent<OrbitCamera>();
    GameObject* player = world.createObject("Player");
    player->tag = "Player";
    player->layer = 8;
    player->addComponent<CapsuleCollider>()->center = {0, 1, 0};
    player->addComponent<Animator>();
    player->addComponent<PlayerMotor>()->camera = orbit;
    aim = player->addComponent<AimBehaviour>();
    shoot = player->addComponent<ShootBehaviour>();
    shoot->shotMask = ~((1 << 2) | (1 << 8));
    GameObject* r = world.createObject("Rifle");
    r->setLocalPosition({0, 0.3f, 0.4f});
    rifle = r->addComponent<InteractiveWeapon>();
    rifle->magazineSize = rifle->mag = 1 << 30;
    for (int i = 0; i < 30; ++i) frame();
    input.setAxis("Pick", 1);
    frame();
    input.setAxis("Pick", 0);
    input.setAxis("Aim", 1);
    for (int i = 0; i < 60; ++i) frame();
    orbit->aimAt({0, 1.45f, 15});
  }
  void frame() {
    input.beginFrame();
    world.frame(1.0 / 60);
  }
};

// Both steps as the frame runs them, fire cycle and shot decay as they come.
void BM_ShootAndAimSteps(benchmark::State& state) {
  AimScene s;
  const int before = s.shoot->shotsFired();
  for (auto _ : state) {
    s.shoot->update();
    s.aim->lateUpdate();
  }
  state.counters["shots/frame"] = double(s.shoot->shotsFired() - before) / double(state.iterations());
}
BENCHMARK(BM_ShootAndAimSteps);

// The worst frame: a shot every time (ray, receiver search, effects, sound).
void BM_ShootAndAimStepsFiringEveryFrame(benchmark::State& state) {
  AimScene s;
  for (auto _ : state) {
    s.shoot->isShooting = false;
    s.shoot->burstShotCount = 0;
    s.shoot->update();
    s.aim->lateUpdate();
  }
}
BENCHMARK(BM_ShootAndAimStepsFiringEveryFrame);

// Baseline: Bullet's own closest-hit ray test along the same 500-unit shot ray.
void BM_BareRayTestOfTheShotRay(benchmark::State& state) {
  AimScene s;
  btDiscreteDynamicsWorld* bw = s.world.system<PhysicsWorld>().bulletWorld();
  const vec3 o = s.cam->position(), d = s.cam->forward();
  const btVector3 from(o.x, o.y, o.z), to(o.x + d.x * 500, o.y + d.y * 500, o.z + d.z * 500);
  for (auto _ : state) {
    btCollisionWorld::ClosestRayResultCallback cb(from, to);
    bw->rayTest(from, to, cb);
    benchmark::DoNotOptimize(cb.m_closestHitFraction);
  }
}
BENCHMARK(BM_BareRayTestOfTheShotRay);

}  // namespace
