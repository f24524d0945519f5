// The first-run card names the controls of the device the player is using.
#include "frontend/first_run_card.h"

#include <gtest/gtest.h>

#include "engine/prefs.h"
#include "engine/scene_service.h"
#include "engine/ui.h"
#include "state/platform_keys.h"
#include "support/test_world.h"

namespace tz {
namespace {

TEST(FirstRunCard, ControlsLineFollowsTheDeviceLastUsed) {
  test::TestWorld tw;
  ASSERT_EQ(tw.w().scenes().readBuildList(), "");
  tw.w().scenes().load("MainMenuFinal");
  tw.frames(2);
  auto* card = tw.w().findComponent<FirstRunCard>();
  ASSERT_NE(card, nullptr);
  ASSERT_NE(card->controls, nullptr);
  const std::string& text = card->controls->text;
  EXPECT_NE(text.find("left button"), std::string::npos) << "keyboard and mouse until told otherwise";

  const struct {
    InputKind kind;
    const char* names;
  } cases[] = {
      {InputKind::Pad, "right trigger"}, {InputKind::Touch, "Hold AIM"}, {InputKind::MouseKeys, "WASD"}};
  for (auto& c : cases) {
    tw.input.setLastUsed(c.kind);
    tw.frames(1);
    EXPECT_NE(text.find(c.names), std::string::npos) << text;
    // Aiming alone fires: no wording may send the player to a fire control.
    EXPECT_NE(text.find("aiming fires"), std::string::npos) << text;
    EXPECT_EQ(text.find("FIRE"), std::string::npos) << text;
  }

  // On-screen controls switched on for good mean touch, whatever device moved last.
  tw.input.setLastUsed(InputKind::Pad);
  tw.prefs.set(platform_keys::kTouchControls, 1);
  tw.frames(1);
  EXPECT_EQ(text, FirstRunCard::controlsText(InputKind::Touch));
}

}  // namespace
}  // namespace tz
