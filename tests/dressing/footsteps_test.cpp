// Footstep detection from the foot bones and the controller's parameters.
#include "dressing/footsteps.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "support/test_world.h"

namespace tz {
namespace {

class DressingFootsteps : public ::testing::Test {
 protected:
  test::TestWorld tw;
  GameObject* body = tw.w().createObject("Player");
  GameObject* left = tw.w().createObject("LeftFoot", body);
  GameObject* right = tw.w().createObject("RightFoot", body);
  Animator* anim = body->addComponent<Animator>();
  Footsteps* steps = body->addComponent<Footsteps>();
  float phase = 0;

  void SetUp() override {
    body->setPosition({3, 2, 1});
    anim->setBone(HumanBone::LeftFoot, left);
    anim->setBone(HumanBone::RightFoot, right);
    anim->setBool("Grounded", true);
    steps->grounded = true;  // standing from the start: no landing step
    useClips(4);
  }
  void useClips(int n) {
    steps->stepClips.clear();
    for (int i = 1; i <= n; ++i)
      steps->stepClips.push_back(tw.w().assets().clip("sounds/footstep_" + std::to_string(i) + ".wav"));
  }
  void feet(float l, float r) {
    left->setLocalPosition(withY(left->localPosition(), l));
    right->setLocalPosition(withY(right->localPosition(), r));
  }
  // A gait: each foot swings up to 0.3 for half a cycle of 30 frames and stands for the other half.
  void walk(int frames, float speed) {
    for (int i = 0; i < frames; ++i) {
      anim->velocity = {0, 0, speed};
      float s = std::sin(phase * 6.2831853f);
      feet(0.3f * std::fmax(0.f, s), 0.3f * std::fmax(0.f, -s));
      phase = std::fmod(phase + 1.0f / 30, 1.0f);
      tw.frames(1);
    }
  }
  int plays() const { return static_cast<int>(tw.audio.plays().size()); }
  int clipIndex(size_t play) const {
    for (size_t i = 0; i < steps->stepClips.size(); ++i)
      if (steps->stepClips[i] == tw.audio.plays()[play].clip) return static_cast<int>(i);
    return -1;
  }
};

TEST_F(DressingFootsteps, NoStepsAtOrBelowWalkingThreshold) {
  for (float speed : {0.0f, 1.0f, 1.6f}) {
    walk(120, speed);
    EXPECT_EQ(plays(), 0) << "speed " << speed;
  }
  // Four cycles give at most eight foot strikes. 1.7 is just past 1.6, the highest speed the loop
  // above expects to be silent.
  walk(120, 1.7f);
  EXPECT_GE(plays(), 6);  // two steps per 30-frame cycle, less the guarded ones
}

TEST_F(DressingFootsteps, StepsPlayAtTheCharacterAtHalfVolume) {
  walk(60, 3);
  ASSERT_GT(plays(), 0);
  for (auto& p : tw.audio.plays()) {
    EXPECT_TRUE(p.placed);
    EXPECT_FLOAT_EQ(p.volume, 0.5f);
    EXPECT_EQ(p.position, vec3(3, 2, 1));
  }
}

TEST_F(DressingFootsteps, LandingPlaysOneStepUnlessTheFootWasRising) {
  anim->setBool("Grounded", false);
  feet(0.5f, 0.5f);
  tw.frames(3);
  EXPECT_EQ(plays(), 0);
  anim->setBool("Grounded", true);
  tw.frames(5);  // standing: only the landing sounds
  EXPECT_EQ(plays(), 1);

  // Jump while the awaited foot had just set a new highest point: the landing is silent.
  anim->velocity = {0, 0, 3};
  feet(0.3f, 0.3f);
  tw.frames(1);  // the awaited foot is high: no step, its height is the new maximum
  // The silent landing depends on this state: oldDist has to be behind maxDist before the
  // character leaves the ground.
  EXPECT_LT(steps->oldDist, steps->maxDist);
  anim->setBool("Grounded", false);
  tw.frames(3);
  anim->setBool("Grounded", true);
  // At zero speed no stride can sound, so the count below shows the landing alone.
  anim->velocity = vec3(0);
  tw.frames(1);
  EXPECT_EQ(plays(), 1);
}

TEST_F(DressingFootsteps, RisingFootIsSilentButTheFeetStillAlternate) {
  anim->velocity = {0, 0, 3};
  feet(0, 0);
  tw.frames(1);  // left foot down, nothing higher seen yet: a step
  EXPECT_EQ(plays(), 1);
  EXPECT_EQ(steps->step, Footsteps::Foot::RIGHT);
  // 0.05 is well under the 0.15 walking limit, so height alone would allow a step; the rise from 0
  // is what silences it.
  feet(0, 0.05f);
  tw.frames(1);  // right foot low but rising
  EXPECT_EQ(plays(), 1);
  EXPECT_EQ(steps->step, Footsteps::Foot::LEFT);
}

TEST_F(DressingFootsteps, ThresholdFollowsStance) {
  struct Case {
    const char* stance;
    bool cover, aim;
    float crouch, limit;
  } cases[] = {
      {"walking", false, false, 0, 0.15f},       {"walking crouched", false, false, 1, 0.15f},
      {"cover standing", true, false, 0, 0.17f}, {"cover crouched", true, false, 0.5f, 0.11f},
      {"aiming", false, true, 0, 0.11f},         {"aiming in cover", true, true, 0, 0.11f},
  };
  for (const Case& c : cases) {
    for (float delta : {-0.005f, 0.005f}) {
      test::TestWorld fresh;
      auto* b = fresh.w().createObject("P");
      auto* l = fresh.w().createObject("L", b);
      auto* a = b->addComponent<Animator>();
      auto* f = b->addComponent<Footsteps>();
      for (int i = 1; i <= 3; ++i)
        f->stepClips.push_back(fresh.w().assets().clip("sounds/footstep_" + std::to_string(i) + ".wav"));
      a->setBone(HumanBone::LeftFoot, l);
      a->setBool("Grounded", true);
      a->setBool("Cover", c.cover);
      a->setBool("Aim", c.aim);
      a->setFloat("Crouch", c.crouch);
      a->velocity = {2, 0, 0};
      f->grounded = true;
      l->setLocalPosition(withY(l->localPosition(), 0.4f));  // the left foot swings up...
      fresh.frames(1);                                       // ...holds its highest point...
      l->setLocalPosition(
          withY(l->localPosition(), c.limit + delta));  // ...and comes down near the threshold
      fresh.frames(1);
      bool stepped = !fresh.audio.plays().empty();
      EXPECT_EQ(stepped, delta < 0) << c.stance << " at " << c.limit + delta;
    }
  }
}

TEST_F(DressingFootsteps, DrawNeverRepeatsAndNeverUsesTheLastClip) {
  for (int n : {3, 4}) {
    int first = plays();
    useClips(n);
    // 1200 frames are 40 cycles, or 80 foot strikes, which leaves room for some silent ones above
    // the 50 required.
    walk(1200, 3);
    ASSERT_GT(plays() - first, 50);
    std::set<int> seen;
    for (int i = first; i < plays(); ++i) {
      int k = clipIndex(i);
      seen.insert(k);
      EXPECT_NE(k, n - 1) << n << " clips, play " << i;
      if (i > first) {
        EXPECT_NE(k, clipIndex(i - 1)) << n << " clips, play " << i;
      }
    }
    // With three clips slots 0 and 1 remain, so the ban on repeats makes them alternate; with
    // four, slots 0 to 2 must each turn up.
    EXPECT_EQ(seen.size(), static_cast<size_t>(n - 1));
    if (n == 3) {
      EXPECT_EQ(clipIndex(0), 1);  // index starts at 0: the first clip can't open
    }
  }
}

TEST_F(DressingFootsteps, TooFewClipsPlayNothingAndSaySoOnce) {
  for (int n : {0, 1, 2}) {
    test::TestWorld fresh;
    auto* b = fresh.w().createObject("P");
    auto* a = b->addComponent<Animator>();
    auto* f = b->addComponent<Footsteps>();
    auto* l = fresh.w().createObject("L", b);
    a->setBone(HumanBone::LeftFoot, l);
    a->setBone(HumanBone::RightFoot, l);
    for (int i = 1; i <= n; ++i) f->stepClips.push_back(fresh.w().assets().clip("sounds/footstep_1.wav"));
    a->setBool("Grounded", true);
    a->velocity = {3, 0, 0};
    for (int i = 0; i < 300; ++i) {
      l->setLocalPosition(withY(l->localPosition(), (i % 20) < 10 ? 0.3f : 0.0f));
      fresh.frames(1);
    }
    EXPECT_TRUE(fresh.audio.plays().empty()) << n;
    int said = 0;
    for (auto& line : fresh.app.logLines()) said += line == Footsteps::kTooFewClips;
    EXPECT_EQ(said, 1) << n;
  }
}

TEST_F(DressingFootsteps, MissingControllerOrBonesDoNothing) {
  auto* bare = tw.w().createObject("bare")->addComponent<Footsteps>();
  bare->stepClips = steps->stepClips;
  auto* boneless = tw.w().createObject("boneless");
  auto* a = boneless->addComponent<Animator>();
  auto* f = boneless->addComponent<Footsteps>();
  f->stepClips = steps->stepClips;
  f->grounded = true;
  a->setBool("Grounded", true);
  a->velocity = {3, 0, 0};
  tw.frames(30);
  EXPECT_EQ(bare->anim, nullptr);
  // The fixture's own body stands in this world too, so a count of 0 covers all three characters.
  EXPECT_EQ(plays(), 0);
}

}  // namespace
}  // namespace tz
