// The controls hints, on the first-run card and in the level, name the controls of the
// device the player is using.
#include "frontend/controls_hint.h"

#include <gtest/gtest.h>

#include "engine/prefs.h"
#include "engine/scene_service.h"
#include "engine/ui.h"
#include "state/platform_keys.h"
#include "support/test_world.h"

namespace tz {
namespace {

struct Case {
  InputKind kind;
  const char* names;
};

void followsTheDevice(const std::string& scene, const Case (&cases)[3]) {
  SCOPED_TRACE(scene);
  test::TestWorld tw;
  ASSERT_EQ(tw.w().scenes().readBuildList(), "");
  tw.w().scenes().load(scene);
  tw.frames(2);
  auto* hint = tw.w().findComponent<ControlsHint>();
  ASSERT_NE(hint, nullptr);
  ASSERT_NE(hint->label, nullptr);
  const std::string& text = hint->label->text;
  EXPECT_EQ(text, hint->keys) << "keyboard and mouse until told otherwise";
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
  EXPECT_EQ(text, hint->touch);
}

TEST(ControlsHint, FirstRunCardNamesTheControlsOfTheDeviceLastUsed) {
  followsTheDevice(
      "MainMenuFinal",
      {{InputKind::Pad, "right trigger"}, {InputKind::Touch, "Hold AIM"}, {InputKind::MouseKeys, "WASD"}});
}

TEST(ControlsHint, LevelHintNamesTheControlsOfTheDeviceLastUsed) {
  followsTheDevice(
      "GamePlay",
      {{InputKind::Pad, "right trigger"}, {InputKind::Touch, "hold AIM"}, {InputKind::MouseKeys, "WASD"}});
}

// With a time set (the level's line) the hint goes after it and comes back when the
// device changes.
TEST(ControlsHint, LineGoesAfterItsTimeAndReturnsWithANewDevice) {
  test::TestWorld tw;
  GameObject* o = tw.w().createObject("Hint");
  auto* label = o->addComponent<Label>();
  auto* hint = o->addComponent<ControlsHint>();
  hint->keys = "keys";
  hint->pad = "pad";
  hint->showFor = 1;
  tw.frames(2);
  EXPECT_TRUE(label->enabled);
  EXPECT_EQ(label->text, "keys");
  tw.frames(60);
  EXPECT_FALSE(label->enabled);
  tw.input.setLastUsed(InputKind::Pad);
  tw.frames(1);
  EXPECT_TRUE(label->enabled);
  EXPECT_EQ(label->text, "pad");
  tw.frames(65);
  EXPECT_FALSE(label->enabled);
}

}  // namespace
}  // namespace tz
