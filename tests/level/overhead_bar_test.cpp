// An enemy's bar stays over it, and goes while a wall hides the enemy from the camera.
#include "level/overhead_bar.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/physics/physics.h"
#include "engine/render.h"
#include "engine/ui.h"
#include "support/test_world.h"

namespace tz {
namespace {

TEST(OverheadBar, HiddenBehindAWallNotBehindAnotherFigure) {
  test::TestWorld t;
  World& w = t.w();
  t.mainCamera({0, 1.6f, -10});
  GameObject* enemy = w.createObject("Enemy");
  GameObject* bar = w.createObject("Bar", enemy);
  auto* el = bar->addComponent<Image>();
  bar->addComponent<OverheadBar>();
  GameObject* wall = w.createObject("Wall");
  wall->setLocalPosition({0, 1.5f, -5});
  wall->addComponent<BoxCollider>()->size = {4, 3, 0.3f};
  GameObject* figure = w.createObject("OtherEnemy");
  figure->setLocalPosition({0, 1, -3});
  figure->addComponent<BoxCollider>()->size = {1, 2, 1};
  figure->addComponent<Rigidbody>()->isKinematic = true;
  figure->setActive(false);

  struct Step {
    const char* what;
    bool wallUp, figureUp, shown;
  } steps[] = {
      {"a wall between", true, false, false},
      {"nothing between", false, false, true},
      {"another figure between", false, true, true},
  };
  for (const Step& s : steps) {
    wall->setActive(s.wallUp);
    figure->setActive(s.figureUp);
    t.frames(OverheadBar::kMinWallTestPeriod);
    EXPECT_EQ(el->enabled, s.shown) << s.what;
  }
}

// More bars than the per-frame budget of wall tests: each bar keeps its last answer until
// its turn comes, and within one round every bar has answered.
TEST(OverheadBar, ManyBarsTakeTurnsAtTheWallTest) {
  test::TestWorld t;
  World& w = t.w();
  t.mainCamera({0, 1.6f, -10});
  constexpr int kBars = 40;
  const int rounds = (kBars + OverheadBar::kWallTestsPerFrame - 1) / OverheadBar::kWallTestsPerFrame;
  std::vector<UiElement*> bars;
  for (int i = 0; i < kBars; ++i) {
    GameObject* enemy = w.createObject("Enemy");
    enemy->setLocalPosition({float(i % 8) - 4, 0, float(i / 8)});
    GameObject* bar = w.createObject("Bar", enemy);
    bars.push_back(bar->addComponent<Image>());
    bar->addComponent<OverheadBar>();
  }
  GameObject* wall = w.createObject("Wall");
  wall->setLocalPosition({0, 1.5f, -5});
  wall->addComponent<BoxCollider>()->size = {30, 3, 0.3f};
  wall->setActive(false);
  t.frames(rounds + 1);

  auto shown = [&] {
    int n = 0;
    for (UiElement* b : bars) n += b->enabled;
    return n;
  };
  ASSERT_EQ(shown(), kBars);
  wall->setActive(true);
  int left = kBars;
  for (int f = 0; f < rounds; ++f) {
    t.frames(1);
    const int now = shown();
    EXPECT_LE(left - now, OverheadBar::kWallTestsPerFrame) << "frame " << f;
    EXPECT_LT(now, left) << "frame " << f;
    left = now;
  }
  EXPECT_EQ(left, 0);
}

}  // namespace
}  // namespace tz
