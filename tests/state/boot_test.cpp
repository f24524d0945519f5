// The small boot components.
#include "state/boot.h"

#include <gtest/gtest.h>

#include "engine/scene_service.h"
#include "engine/ui.h"
#include "support/test_world.h"

namespace tz {
namespace {

// The button reaches the component through the "PanelA#Destruct" target. Close is inside PanelA
// and must go with it, while PanelB is a separate root and must stay.
TEST(StateBoot, DestructRemovesItsPanelWithChildrenOnly) {
  test::TestWorld tw;
  auto roots = tw.load(R"({"objects": [
    {"name": "PanelA", "components": [{"class": "Destruct"}, {"class": "firstpanel"}],
     "children": [{"name": "Close", "components": [{"class": "Button",
        "onClick": {"target": "PanelA#Destruct", "op": "DestroyCurrentPanel"}}]}]},
    {"name": "PanelB", "children": [{"name": "Inner"}]}]})");
  tw.frames(1);
  ASSERT_TRUE(roots[0]->child(0)->getComponent<Button>()->press());
  tw.frames(1);
  EXPECT_EQ(tw.w().findAny("PanelA"), nullptr);
  EXPECT_EQ(tw.w().findAny("Close"), nullptr);
  EXPECT_NE(tw.w().find("PanelB"), nullptr);
  EXPECT_NE(tw.w().find("Inner"), nullptr);
}

// Frames are 1/60 s long, so the 1 + 239 frames up to the first name check make exactly 4.0 s. The
// load is pending after frame 241, and the new scene is current after frame 243.
TEST(StateBoot, SplashSetsTimeScaleAndLoadsTheMenuAfterFourSeconds) {
  test::TestWorld tw;
  ASSERT_EQ(tw.w().scenes().readBuildList(), "");
  tw.w().clock().setTimeScale(0);  // a pause left over must not hold the start
  tw.w().scenes().loadFirst();
  tw.frames(1);
  EXPECT_EQ(tw.w().clock().timeScale(), 1);
  tw.frames(239);  // game time 4.0 s: the call is due at 4 s after creation
  EXPECT_EQ(tw.w().scenes().currentName(), "Splash");
  tw.frames(1);
  EXPECT_TRUE(tw.w().scenes().pending());
  tw.frames(1);
  EXPECT_EQ(tw.w().scenes().currentName(), "Splash");  // a background load: one more frame
  tw.frames(1);
  EXPECT_EQ(tw.w().scenes().currentName(), "MainMenuFinal");
}

TEST(StateBoot, LoadingOpensMainMenuInTheBackground) {
  test::TestWorld tw;
  ASSERT_EQ(tw.w().scenes().readBuildList(), "");
  auto* o = tw.w().createObject("L");
  auto* l = o->addComponent<loading>();
  tw.frames(1);
  l->mainMenu();
  tw.frames(1);
  EXPECT_NE(tw.w().scenes().currentName(), "MainMenu");
  tw.frames(1);
  EXPECT_EQ(tw.w().scenes().currentName(), "MainMenu");
}

}  // namespace
}  // namespace tz
