// The hurt mark: an arc of dots at the screen edge on the attacker's side, fading out.
#include "level/hit_feedback.h"

#include <gtest/gtest.h>

#include "engine/prefs.h"
#include "engine/ui.h"
#include "state/keys.h"
#include "support/test_world.h"

namespace tz {
namespace {

constexpr const char* kScene = R"({"objects": [
  {"name": "Cam", "tag": "MainCamera", "components": [{"class": "Camera"}]},
  {"name": "Feedback", "components": [{"class": "HitFeedback", "hurtIndicator": "./Hurt"}],
   "children": [{"name": "Hurt", "children": [
     {"name": "D0", "components": [{"class": "Image", "color": "#ff0000c0"}]},
     {"name": "D1", "components": [{"class": "Image", "color": "#ff0000c0"}]},
     {"name": "D2", "components": [{"class": "Image", "color": "#ff0000c0"}]},
     {"name": "D3", "components": [{"class": "Image", "color": "#ff0000c0"}]},
     {"name": "D4", "components": [{"class": "Image", "color": "#ff0000c0"}]}]}]}]})";

struct Fixture {
  test::TestWorld tw;
  HitFeedback* fb = nullptr;
  std::vector<Image*> dots;
  Fixture() {
    tw.prefs.set(keys::kCurHealth, 100);
    tw.load(kScene);
    fb = tw.w().findComponent<HitFeedback>();
    for (GameObject* d : fb->hurtIndicator->children()) dots.push_back(d->getComponent<Image>());
    tw.frames(1);
  }
  void hurt(vec3 from) {
    fb->hurtFrom(from);
    tw.prefs.set(keys::kCurHealth, tw.prefs.get(keys::kCurHealth) - 5);
    tw.frames(1);
  }
  Rect rect(size_t i) const { return dots[i]->screenRect(1280, 720); }
};

TEST(HitFeedback, HurtArcSitsAtTheEdgeTowardsTheAttacker) {
  // The camera looks along +z with +x to its right.
  const struct {
    const char* side;
    vec3 from;
    float nx, ny;  // where the middle dot's centre lies, as a share of the screen
  } cases[] = {{"ahead", {0, 0, 20}, 0.5f, 0.0f},
               {"behind", {0, 0, -20}, 0.5f, 1.0f},
               {"right", {20, 0, 0}, 1.0f, 0.5f},
               {"left", {-20, 0, 0}, 0.0f, 0.5f}};
  for (auto& c : cases) {
    Fixture f;
    f.hurt(c.from);
    ASSERT_TRUE(f.fb->hurtIndicator->activeSelf()) << c.side;
    const Rect m = f.rect(2);
    const float cx = (m.x + m.w / 2) / 1280, cy = (m.y + m.h / 2) / 720;
    // Near that edge, inside the screen, and centred along it.
    EXPECT_NEAR(cx, c.nx, 0.2f) << c.side;
    EXPECT_NEAR(cy, c.ny, 0.2f) << c.side;
    EXPECT_GE(m.x, 0) << c.side;
    EXPECT_GE(m.y, 0) << c.side;
    EXPECT_LE(m.x + m.w, 1280) << c.side;
    EXPECT_LE(m.y + m.h, 720) << c.side;
    // The arc runs along the edge: across the bearing, thinning towards its ends.
    const Rect a = f.rect(0), b = f.rect(4);
    const bool alongX = c.ny != 0.5f;
    EXPECT_GT(alongX ? std::abs(a.x - b.x) : std::abs(a.y - b.y), 30) << c.side;
    EXPECT_GT(m.w, a.w) << c.side;
    EXPECT_FLOAT_EQ(a.w, b.w) << c.side;
  }
}

TEST(HitFeedback, HurtArcFadesAndGoes) {
  Fixture f;
  f.hurt({20, 0, 0});
  const float full = f.dots[2]->color.a;
  EXPECT_NEAR(full, 0xc0 / 255.0f, 0.01f);
  EXPECT_LT(f.dots[0]->color.a, full) << "the ends are fainter";
  f.tw.frames(48);  // 0.8 s of the mark's second
  EXPECT_TRUE(f.fb->hurtIndicator->activeSelf());
  EXPECT_LT(f.dots[2]->color.a, full * 0.5f);
  f.tw.frames(15);
  EXPECT_FALSE(f.fb->hurtIndicator->activeSelf());
  // A new hit shows it at full strength again.
  f.hurt({-20, 0, 0});
  EXPECT_TRUE(f.fb->hurtIndicator->activeSelf());
  EXPECT_FLOAT_EQ(f.dots[2]->color.a, full);
}

}  // namespace
}  // namespace tz
