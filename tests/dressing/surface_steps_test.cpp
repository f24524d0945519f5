// Footsteps on tagged ground: the drawn slot, played in the surface's own clip.
#include "dressing/surface_steps.h"

#include <gtest/gtest.h>

#include <cmath>

#include "dressing/footsteps.h"
#include "engine/physics/physics.h"
#include "support/test_world.h"

namespace tz {
namespace {

struct Walker : test::TestWorld {
  GameObject* floor = w().createObject("Floor");
  GameObject* body = w().createObject("Player");
  GameObject* left = w().createObject("LeftFoot", body);
  GameObject* right = w().createObject("RightFoot", body);
  Animator* anim = body->addComponent<Animator>();
  Footsteps* steps = body->addComponent<Footsteps>();
  float phase = 0;

  std::vector<const AudioClip*> clips(const std::string& family, int n = 4) {
    std::vector<const AudioClip*> out;
    for (int i = 1; i <= n; ++i)
      out.push_back(w().assets().clip("sounds/footstep_" + family + std::to_string(i) + ".wav"));
    return out;
  }
  SurfaceSteps* surface(const std::string& tag, const std::string& family, int n = 4) {
    auto* s = body->addComponent<SurfaceSteps>();
    s->surfaceTag = tag;
    s->stepClips = clips(family, n);
    return s;
  }
  Walker() {
    floor->setLocalPosition({0, -0.1f, 0});
    floor->addComponent<BoxCollider>()->size = {20, 0.2f, 20};
    anim->setBone(HumanBone::LeftFoot, left);
    anim->setBone(HumanBone::RightFoot, right);
    anim->setBool("Grounded", true);
    steps->grounded = true;
    steps->stepClips = clips("");
    surface("Metal", "metal_");
    surface("Grass", "grass_");
  }
  // Walks until n more steps have sounded; returns, for each, the clip and the slot drawn.
  std::vector<std::pair<const AudioClip*, int>> walk(int n) {
    std::vector<std::pair<const AudioClip*, int>> out;
    for (int guard = 0; int(out.size()) < n && guard < 100 * n; ++guard) {
      anim->velocity = {0, 0, 3};
      float s = std::sin(phase * 6.2831853f);
      left->setLocalPosition(withY(left->localPosition(), 0.3f * std::fmax(0.f, s)));
      right->setLocalPosition(withY(right->localPosition(), 0.3f * std::fmax(0.f, -s)));
      phase = std::fmod(phase + 1.0f / 30, 1.0f);
      size_t before = audio.plays().size();
      frames(1);
      if (audio.plays().size() > before) out.push_back({audio.plays().back().clip, steps->index});
    }
    return out;
  }
};

TEST(DressingSurfaceSteps, TheGroundsTagPicksItsVariantOfTheDrawnSlot) {
  struct Case {
    const char* ground;  // the floor's tag
    const char* family;  // whose clips sound: "" the plain footsteps
  } cases[] = {
      {"Metal", "metal_"},
      {"Grass", "grass_"},
      {"", ""},       // untagged ground
      {"Crate", ""},  // tagged, but the character has no set for it
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ground);
    Walker wk;
    wk.floor->tag = c.ground;
    const auto expected = wk.clips(c.family);
    const auto played = wk.walk(12);
    // Without this check an empty walk would pass the loop below.
    ASSERT_EQ(played.size(), 12u);
    for (auto [clip, slot] : played) EXPECT_EQ(clip, expected[size_t(slot)]) << "slot " << slot;
    EXPECT_EQ(wk.audio.plays().back().volume, Footsteps::kVolume);
  }
}

TEST(DressingSurfaceSteps, StepsFollowTheCharacterFromOneGroundToTheNext) {
  Walker wk;
  GameObject* plate = wk.w().createObject("Plate");
  plate->tag = "Metal";
  plate->setLocalPosition({10, 0, 0});
  plate->addComponent<BoxCollider>()->size = {4, 0.1f, 4};
  wk.floor->tag = "Grass";
  const auto grass = wk.clips("grass_"), metal = wk.clips("metal_");
  for (auto [clip, slot] : wk.walk(6)) EXPECT_EQ(clip, grass[size_t(slot)]);
  wk.body->setPosition({10, 0.05f, 0});  // up on the plate
  for (auto [clip, slot] : wk.walk(6)) EXPECT_EQ(clip, metal[size_t(slot)]);
  // Off the ground altogether (a fall lands later): the plain clip.
  wk.body->setPosition({0, 3, 0});
  for (auto [clip, slot] : wk.walk(4)) EXPECT_EQ(clip, wk.steps->stepClips[size_t(slot)]);
}

TEST(DressingSurfaceSteps, AShortSetOrADisabledOneKeepsThePlainClip) {
  Walker wk;
  wk.floor->tag = "Gravel";
  SurfaceSteps* gravel = wk.surface("Gravel", "metal_", 2);  // slots 0 and 1 only
  const auto plain = wk.steps->stepClips, metal = wk.clips("metal_");
  // Counts draws beyond the two-clip set. With four plain clips the slots are 0 to 2, so slot 2 is
  // the one that falls back, and the test proves nothing unless it comes up.
  int short_ = 0;
  for (auto [clip, slot] : wk.walk(20)) {
    EXPECT_EQ(clip, slot < 2 ? metal[size_t(slot)] : plain[size_t(slot)]) << "slot " << slot;
    short_ += slot >= 2;
  }
  EXPECT_GT(short_, 0);
  gravel->enabled = false;
  for (auto [clip, slot] : wk.walk(6)) EXPECT_EQ(clip, plain[size_t(slot)]);
}

}  // namespace
}  // namespace tz
