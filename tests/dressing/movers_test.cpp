// Props that move, the orbiting camera and the camera shake.
#include "dressing/movers.h"

#include <gtest/gtest.h>

#include <cmath>

#include "dressing/camera_shake.h"
#include "support/test_world.h"

namespace tz {
namespace {

// Tests moving props and the camera shake by stepping a TestWorld and comparing positions with
// expected figures. Each DressingMovers test makes its own objects with make(), then advances by
// frames of 1/60 s or by single long ones. DressingShake tests share one wiring: ShakeCamera()
// sets a trigger on the Animator, the next frame consumes it, and the motion shows up as offsets
// on the Camera. A time scale of 0 separates what runs on time from what runs on frames.
bool finite(vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

class DressingMovers : public ::testing::Test {
 protected:
  test::TestWorld tw;
  // The object is placed before the component is added, so T never sees it at the origin.
  template <class T>
  T* make(const std::string& name, vec3 pos = vec3(0)) {
    auto* o = tw.w().createObject(name);
    o->setPosition(pos);
    return o->addComponent<T>();
  }
};

TEST_F(DressingMovers, CatMoveFollowsTheAxesAndPinsZ) {
  auto* still = make<CatMove>("still", {1, 2, 3});
  tw.frames(10);
  EXPECT_EQ(still->gameObject().position(), vec3(1, 2, 0));

  tw.input.setAxis("Horizontal", 1);
  tw.input.setAxis("Vertical", -0.5f);
  vec3 start = still->gameObject().position();
  tw.frames(60);
  vec3 moved = still->gameObject().position() - start;
  // 60 frames are one second, so a full axis means 5 units per second and -0.5 gives -2.5. dirX
  // holds a single frame's share, 5 / 60 or about 0.083.
  EXPECT_NEAR(moved.x, 5, 1e-3);
  EXPECT_NEAR(moved.y, -2.5, 1e-3);
  EXPECT_EQ(moved.z, 0);
  EXPECT_NEAR(still->dirX, 5.0 / 60, 1e-5);
}

TEST_F(DressingMovers, LiftClampsThenRidesForward) {
  auto* lift = make<liftmove>("lift", {4, 1, -5});
  GameObject& o = lift->gameObject();
  tw.frames(1);
  // Clamped to the track's start, then one frame's move.
  EXPECT_NEAR(o.position().z, -2.93 + 1.0 / 60, 1e-5);
  EXPECT_EQ(o.position().x, 4);
  EXPECT_EQ(o.position().y, 1);
  tw.frames(60);
  EXPECT_NEAR(o.position().z, -2.93 + 61.0 / 60, 1e-4);

  // At the end of the track it never gets beyond one frame's move past 0.02.
  float highest = -100;
  // From about -1.91 the lift needs some 116 frames to reach 0.02, so 400 keep it at the end long
  // enough to show the overshoot. It can pass 0.02 because the clamp comes before the move.
  for (int i = 0; i < 400; ++i) {
    tw.frames(1);
    highest = std::max(highest, o.position().z);
  }
  EXPECT_NEAR(highest, 0.02 + 1.0 / 60, 1e-5);
}

TEST_F(DressingMovers, LiftMovesAlongItsOwnForward) {
  // z = -1 lies between the clamp's limits of -2.93 and 0.02, so the clamp leaves it alone and the
  // whole move shows in x.
  auto* lift = make<liftmove>("lift", {0, 0, -1});
  lift->gameObject().setEulerAngles({0, 90, 0});  // forward is +x
  tw.frames(60);
  EXPECT_NEAR(lift->gameObject().position().x, 1, 1e-3);
  EXPECT_NEAR(lift->gameObject().position().z, -1, 1e-4);
}

TEST_F(DressingMovers, ExtremeFrameTimesKeepMoversFiniteAndClamped) {
  auto* cat = make<CatMove>("cat");
  auto* lift = make<liftmove>("lift", {0, 0, -5});
  tw.input.setAxis("Horizontal", 1);
  tw.w().frame(1.0);  // a one-second hitch
  EXPECT_NEAR(cat->gameObject().position().x, 5, 1e-4);
  EXPECT_NEAR(lift->gameObject().position().z, -2.93 + 1, 1e-4);
  tw.w().frame(1.0);
  tw.w().frame(1.0);
  // The three long frames take z through -1.93, -0.93 and 0.07, so the bound has to allow a full
  // second's move beyond the end.
  EXPECT_LE(lift->gameObject().position().z, 0.02 + 1 + 1e-4);

  tw.w().clock().setTimeScale(0);
  lift->gameObject().setPosition({0, 0, -9});
  vec3 catBefore = cat->gameObject().position();
  tw.frames(30);
  // Horizontal is still held at 1; the cat stands because its move is scaled by a frame time that
  // is now 0.
  EXPECT_EQ(cat->gameObject().position(), catBefore);
  EXPECT_NEAR(lift->gameObject().position().z, -2.93, 1e-5);  // the clamp acts without time
  EXPECT_TRUE(finite(cat->gameObject().position()));
  EXPECT_TRUE(finite(lift->gameObject().position()));
}

TEST_F(DressingMovers, CameraOrbitsOncePer720FramesAndFlagsAt360) {
  auto* target = tw.w().createObject("target");
  target->setPosition({2, 0, 3});
  auto* cam = make<Cameramove>("cam", {2, 1, -7});
  cam->target = target;
  cam->gameObject().lookAt(target->position());
  quat startRot = cam->gameObject().rotation();

  tw.frames(35);
  EXPECT_FALSE(Cameramove::cameraAt360);
  tw.frames(1);
  EXPECT_TRUE(Cameramove::cameraAt360);

  tw.frames(360 - 36);  // half way: opposite side, same distance and height
  EXPECT_NEAR(cam->gameObject().position().z, 13, 1e-3);
  EXPECT_NEAR(cam->gameObject().position().y, 1, 1e-4);
  tw.frames(360);
  vec3 p = cam->gameObject().position();
  EXPECT_NEAR(p.x, 2, 2e-3);
  EXPECT_NEAR(p.z, -7, 2e-3);
  EXPECT_NEAR(std::abs(glm::dot(cam->gameObject().rotation(), startRot)), 1, 1e-4);
  EXPECT_TRUE(Cameramove::cameraAt360);  // never cleared
}

TEST_F(DressingMovers, CameraOrbitIgnoresTimeScaleAndNeedsATarget) {
  auto* lonely = make<Cameramove>("lonely", {0, 1, -5});
  auto* target = tw.w().createObject("target");
  auto* orbit = make<Cameramove>("orbit", {0, 0, -5});
  orbit->target = target;
  tw.w().clock().setTimeScale(0);
  tw.frames(360);  // per frame, not per second: half an orbit
  EXPECT_NEAR(orbit->gameObject().position().z, 5, 1e-3);
  EXPECT_EQ(lonely->gameObject().position(), vec3(0, 1, -5));
  EXPECT_EQ(lonely->cameraAngle, 0);

  tw.w().destroy(target);
  tw.frames(1);
  vec3 p = orbit->gameObject().position();
  tw.frames(10);
  EXPECT_EQ(orbit->gameObject().position(), p);
}

class DressingShake : public ::testing::Test {
 protected:
  test::TestWorld tw;
  GameObject* camObj = tw.w().createObject("cam");
  Camera* camera = camObj->addComponent<Camera>();
  Animator* animator = camObj->addComponent<Animator>();
  CameraShakeMotion* motion = camObj->addComponent<CameraShakeMotion>();
  CameraShake* shake = tw.w().createObject("shaker")->addComponent<CameraShake>();
  void SetUp() override {
    shake->cameraShakeAnimator = animator;
    tw.frames(1);
  }
};

TEST_F(DressingShake, TwoShakesInOneFrameSetTheTriggerOnce) {
  shake->shakeCamera();
  shake->shakeCamera();
  EXPECT_TRUE(animator->getTrigger(CameraShake::kTrigger));
  tw.frames(1);
  EXPECT_FALSE(animator->getTrigger(CameraShake::kTrigger));  // consumed by the animation
  EXPECT_EQ(motion->shakesStarted(), 1);
  EXPECT_TRUE(motion->playing());
  EXPECT_GT(glm::length(camera->shakeOffset) + glm::length(camera->shakeEuler), 0);
}

TEST_F(DressingShake, ShakeDecaysBackToRest) {
  camera->shakeOffset = {0, 0.5f, 0};  // someone else's offset (recoil) survives the shake
  shake->shakeCamera();
  float early = 0, late = 0;
  for (int i = 0; i < 6; ++i) {
    tw.frames(1);
    early = std::max(early, glm::length(camera->shakeEuler));
  }
  for (int i = 0; i < 10; ++i) {
    tw.frames(1);
    late = std::max(late, glm::length(camera->shakeEuler));
  }
  EXPECT_GT(early, late);
  tw.frames(10);  // past its 0.3 s
  EXPECT_FALSE(motion->playing());
  EXPECT_NEAR(camera->shakeOffset.y, 0.5f, 1e-5);
  EXPECT_NEAR(glm::length(camera->shakeEuler), 0, 1e-5);
}

TEST_F(DressingShake, MissingControllerOrHitchDoNoHarm) {
  shake->cameraShakeAnimator = nullptr;
  shake->shakeCamera();
  tw.frames(2);
  EXPECT_EQ(motion->shakesStarted(), 0);
  EXPECT_EQ(camera->shakeOffset, vec3(0));

  shake->cameraShakeAnimator = animator;
  shake->shakeCamera();
  tw.w().frame(1.0);  // the hitch swallows the whole shake
  EXPECT_FALSE(motion->playing());
  EXPECT_EQ(camera->shakeOffset, vec3(0));
  EXPECT_EQ(camera->shakeEuler, vec3(0));
}

}  // namespace
}  // namespace tz
