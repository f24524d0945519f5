// The settings rows stand in one column on a portrait screen and go back to the scene's
// columns when the screen turns wide again.
#include "frontend/settings_panel.h"

#include <gtest/gtest.h>

#include "engine/scene_service.h"
#include "engine/ui.h"
#include "support/test_world.h"

namespace tz {
namespace {

TEST(SettingsPanel, RowsStandInOneColumnOnAPortraitScreen) {
  test::TestWorld tw;
  ASSERT_EQ(tw.w().scenes().readBuildList(), "");
  tw.w().scenes().load("MainMenuFinal");
  tw.frames(2);
  auto* panel = tw.w().findComponent<SettingsPanel>();
  ASSERT_NE(panel, nullptr);
  ASSERT_TRUE(alive(panel->rows));
  auto* card = panel->rows->parent()->getComponent<UiElement>();
  auto offsets = [&] {
    std::vector<vec2> out;
    for (GameObject* r : panel->rows->children()) out.push_back(r->getComponent<UiElement>()->offset);
    return out;
  };
  const auto wide = offsets();
  const vec2 wideCard = card->size;
  ASSERT_GT(wide.size(), 8u);
  ASSERT_NE(wide.front().x, wide.back().x) << "the scene has two columns";

  tw.gui.setScreenSize(540, 960);
  tw.frames(1);
  const auto tall = offsets();
  for (size_t i = 1; i < tall.size(); ++i) {
    EXPECT_EQ(tall[i].x, tall[0].x) << i;
    EXPECT_GT(tall[i].y, tall[i - 1].y) << i;
  }
  EXPECT_LT(card->size.x, wideCard.x * 0.6f);
  EXPECT_GT(card->size.y, wideCard.y * 1.5f);

  tw.gui.setScreenSize(1280, 720);
  tw.frames(1);
  EXPECT_EQ(offsets(), wide);
  EXPECT_EQ(card->size, wideCard);
}

}  // namespace
}  // namespace tz
