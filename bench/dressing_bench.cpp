#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "../tests/support/test_world.h"
#include "dressing/camera_shake.h"
#include "dressing/footsteps.h"
#include "dressing/movers.h"
#include "frameworks/effects/projectile_launcher.h"

// One frame of a level's dressing: two movers and a lift, the camera orbit and
// shake, footsteps on a walking character and a held rapid-fire launcher. The
// steps are called directly so the figure is the components' own cost; the
// baseline does only a single position read and write per dressed object.

namespace {

using namespace tz;

struct Level {
  test::TestWorld tw;
  std::vector<Component*> steps;
  std::vector<GameObject*> dressed;
  Animator* walkerAnim = nullptr;
  GameObject *lFoot = nullptr, *rFoot = nullptr;
  CameraShake* shake = nullptr;
  float phase = 0;

  Level() {
    World& w = tw.w();
    auto add = [&](Component* c) {
      steps.push_back(c);
      dressed.push_back(&c->gameObject());
    };
    add(w.createObject("Cat")->addComponent<CatMove>());
    add(w.createObject("Mover")->addComponent<CatMove>());
    add(w.createObject("Lift")->addComponent<liftmove>());
    auto* target = w.createObject("Target");
    auto* cam = w.createObject("Cam");
    cam->setPosition({0, 3, -9});
    cam->addComponent<Camera>();
    auto* camAnim = cam->addComponent<Animator>();
    auto* orbit = cam->addComponent<Cameramove>();
    orbit->target = target;
    add(orbit);
    add(cam->addComponent<CameraShakeMotion>());
    shake = cam->addComponent<CameraShake>();
    shake->cameraShakeAnimator = camAnim;

    auto* player = w.createObject("Player");
    lFoot = w.createObject("L", player);
    rFoot = w.createObject("R", player);
    walkerAnim = player->addComponent<Animator>();
    walkerAnim->setBone(HumanBone::LeftFoot, lFoot);
    walkerAnim->setBone(HumanBone::RightFoot, rFoot);
    walkerAnim->setBool("Grounded", true);
    walkerAnim->velocity = {0, 0, 3};
    auto* feet = player->addComponent<Footsteps>();
    for (int i = 1; i <= 4; ++i)
      feet->stepClips.push_back(w.assets().clip("sounds/footstep_" + std::to_string(i) + ".wav"));
    add(feet);

    auto* gun = w.createObject("Gun", player);
    auto* launcher = gun->addComponent<ProjectileLauncher>();
    launcher->rapidFire = true;
    launcher->cameraShake = true;
    launcher->shaker = shake;
    add(launcher);

    tw.input.setAxis("Horizontal", 0.7f);
    tw.input.setAxis("Vertical", 0.2f);
    tw.input.setAxis("Fire1", 1);
    tw.frames(1);  // creation steps
  }
  void gait() {
    float s = std::sin(phase * 6.2831853f);
    lFoot->setLocalPosition(withY(lFoot->localPosition(), 0.3f * std::fmax(0.f, s)));
    rFoot->setLocalPosition(withY(rFoot->localPosition(), 0.3f * std::fmax(0.f, -s)));
    phase = std::fmod(phase + 1.0f / 30, 1.0f);
    tw.w().clock().advance(1.0 / 60);
  }
};

void BM_DressingLevelFrame(benchmark::State& state) {
  Level level;
  for (auto _ : state) {
    level.gait();
    // All updates finish before the first lateUpdate, so the late pass sees every component
    // already stepped.
    for (Component* c : level.steps) c->update();
    for (Component* c : level.steps) c->lateUpdate();
  }
  state.counters["components"] = static_cast<double>(level.steps.size());
}
BENCHMARK(BM_DressingLevelFrame);

void BM_DressingBaselineMoveOnly(benchmark::State& state) {
  Level level;
  for (auto _ : state) {
    level.gait();
    for (GameObject* o : level.dressed) o->setPosition(o->position() + vec3(0.001f, 0, 0));
  }
}
BENCHMARK(BM_DressingBaselineMoveOnly);

}  // namespace
