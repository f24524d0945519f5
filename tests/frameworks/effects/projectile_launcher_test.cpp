// The effects launcher: input, rapid fire, pooled visuals and the camera shake.
#include "frameworks/effects/projectile_launcher.h"

#include <gtest/gtest.h>

#include <cmath>

#include "dressing/camera_shake.h"
#include "support/test_world.h"

namespace tz {
namespace {

class DressingLauncher : public ::testing::Test {
 protected:
  test::TestWorld tw;
  GameObject* gun = tw.w().createObject("Gun");
  ProjectileLauncher* launcher = gun->addComponent<ProjectileLauncher>();
  Animator* shakeAnim = tw.w().createObject("Cam")->addComponent<Animator>();
  CameraShake* shake = tw.w().createObject("Shaker")->addComponent<CameraShake>();

  void SetUp() override {
    shake->cameraShakeAnimator = shakeAnim;
    launcher->shaker = shake;
    launcher->cameraShake = true;
    tw.frames(1);
  }
  int visible(const std::vector<ProjectileLauncher::Visual>& pool) {
    int n = 0;
    for (auto& v : pool) n += v.renderer->visible;
    return n;
  }
  bool shaken() { return shakeAnim->consumeTrigger(CameraShake::kTrigger); }
};

TEST_F(DressingLauncher, PressFiresOnceAndShakesWithTheShot) {
  size_t objects = tw.w().objects().size();
  EXPECT_EQ(visible(launcher->projectiles()), 0);
  tw.input.setAxis("Fire1", 1);
  tw.frames(1);
  EXPECT_EQ(launcher->shotsFired(), 1);
  EXPECT_TRUE(shaken());
  EXPECT_TRUE(launcher->flash().renderer->visible);
  EXPECT_EQ(visible(launcher->shells()), 1);
  EXPECT_EQ(visible(launcher->projectiles()), 1);

  tw.frames(30);  // held, single-shot kind: no more shots
  EXPECT_EQ(launcher->shotsFired(), 1);
  EXPECT_FALSE(shaken());
  EXPECT_FALSE(launcher->flash().renderer->visible);
  tw.input.setAxis("Fire1", 0);
  tw.frames(1);
  tw.input.setAxis("Fire1", 1);
  tw.frames(1);
  EXPECT_EQ(launcher->shotsFired(), 2);
  EXPECT_EQ(tw.w().objects().size(), objects);  // visuals come from the pools
}

TEST_F(DressingLauncher, RapidFireRepeatsAtItsIntervalWhileHeld) {
  launcher->rapidFire = true;
  launcher->rapidFireInterval = 0.1f;
  tw.input.setAxis("Fire1", 1);
  tw.frames(60);
  EXPECT_NEAR(launcher->shotsFired(), 10, 1);
  // A hitch fires once, not the missed shots all at once.
  int before = launcher->shotsFired();
  tw.w().frame(1.0);
  EXPECT_EQ(launcher->shotsFired(), before + 1);
  tw.input.setAxis("Fire1", 0);
  tw.frames(30);
  EXPECT_EQ(launcher->shotsFired(), before + 1);
}

TEST_F(DressingLauncher, ProjectilesFlyAlongTheMuzzleAndPoolsWrap) {
  gun->setPosition({1, 2, 3});
  gun->setEulerAngles({0, 90, 0});  // forward is +x
  launcher->fire();
  tw.frames(6);
  const auto& p = launcher->projectiles()[0];
  EXPECT_NEAR(p.object->position().x, 1 + 60 * 6 / 60.0, 1e-3);
  EXPECT_NEAR(p.object->position().y, 2, 1e-4);
  tw.frames(24);
  EXPECT_LT(launcher->shells()[0].object->position().y, 2.0f);  // the shell has dropped

  for (int i = 0; i < 20; ++i) launcher->fire();  // more shots than the pool holds
  EXPECT_EQ(visible(launcher->projectiles()), launcher->poolSize);
  tw.frames(90);  // every visual has run out of life (shells last longest)
  EXPECT_EQ(visible(launcher->projectiles()), 0);
  EXPECT_EQ(visible(launcher->shells()), 0);
}

TEST_F(DressingLauncher, ShakeOnlyWhenAskedAndNoFiringWhilePaused) {
  launcher->cameraShake = false;
  launcher->fire();
  EXPECT_FALSE(shaken());
  launcher->cameraShake = true;
  launcher->shaker = nullptr;
  launcher->fire();  // the option without a shake component does nothing extra
  EXPECT_EQ(launcher->shotsFired(), 2);

  tw.w().clock().setTimeScale(0);
  tw.input.setAxis("Fire1", 1);
  tw.frames(10);
  EXPECT_EQ(launcher->shotsFired(), 2);
  tw.w().clock().setTimeScale(1);
  tw.frames(1);
  EXPECT_EQ(launcher->shotsFired(), 3);
}

}  // namespace
}  // namespace tz
