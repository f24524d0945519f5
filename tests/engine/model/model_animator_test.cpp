// The clip controller on the build's soldier: locomotion by speed, one-shots from
// triggers, death held, and the foot bones following the posed skeleton.
#include "engine/model/model_animator.h"

#include <gtest/gtest.h>

#include "engine/animator.h"
#include "support/test_world.h"

namespace tz {
namespace {

struct Soldier {
  test::TestWorld tw;
  GameObject* guy = nullptr;
  Animator* anim = nullptr;
  ModelAnimator* model = nullptr;
  GameObject* foot = nullptr;
  Soldier() {
    auto roots = tw.load(R"({"objects": [{"name": "Guy", "children": [{"name": "LeftFoot"}], "components": [
      {"class": "Animator", "leftFoot": "Guy/LeftFoot"},
      {"class": "MeshRenderer", "mesh": "models/soldier_player.glb"}, {"class": "ModelAnimator"}]}]})");
    guy = roots.at(0);
    anim = guy->getComponent<Animator>();
    model = guy->getComponent<ModelAnimator>();
    foot = guy->findChildPath("LeftFoot");
    tw.frames(1);
  }
};

TEST(ModelAnimator, SpeedBlendsIdleWalkAndRunAndTheFootFollowsTheSkeleton) {
  Soldier s;
  ASSERT_NE(s.model->loaded(), nullptr);
  EXPECT_EQ(s.model->palette().size(), 17u);
  EXPECT_NEAR(s.foot->position().y, 0.09f, 0.02f);  // the rest pose's ankle
  EXPECT_FLOAT_EQ(s.model->weight("walk"), 0);

  s.anim->velocity = vec3(0, 0, 3);
  float lowest = 1, highest = 0;
  for (int f = 0; f < 60; ++f) {
    s.tw.frames(1);
    lowest = std::min(lowest, s.foot->position().y);
    highest = std::max(highest, s.foot->position().y);
  }
  EXPECT_GT(s.model->weight("walk"), 0.95f);
  EXPECT_NEAR(s.model->weight("run"), (3 - 1.6f) / (4.5f - 1.6f), 0.05f);
  EXPECT_GT(highest - lowest, 0.05f);  // the foot lifts and comes down as the legs swing
}

TEST(ModelAnimator, TriggersPlayOnceAndDeathHolds) {
  Soldier s;
  s.anim->setTrigger("Shoot");
  s.tw.frames(1);
  EXPECT_FALSE(s.anim->getTrigger("Shoot"));  // consumed
  EXPECT_FLOAT_EQ(s.model->weight("fire"), 1);
  s.tw.frames(60);
  EXPECT_LT(s.model->weight("fire"), 0.05f);

  s.anim->setBool("isDead", true);
  s.anim->setBool("Aim", true);
  s.tw.frames(120);
  EXPECT_GT(s.model->weight("death"), 0.99f);
  EXPECT_LT(s.model->weight("aim"), 0.01f);
  EXPECT_LT(s.model->nodeMatrix("Hips")[3].y, 0.4f);  // lying on the ground
}

}  // namespace
}  // namespace tz
