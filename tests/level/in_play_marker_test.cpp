// The level asks for the on-screen controls and the captured mouse only while no panel
// is up.
#include "level/in_play_marker.h"

#include <gtest/gtest.h>

#include "backends/headless/recording_renderer.h"
#include "engine/frame_snapshots.h"
#include "engine/registry.h"
#include "engine/scene_service.h"
#include "support/test_world.h"

namespace tz {
namespace {

TEST(InPlayMarker, PlayControlsGoWhilePausedAndComeBackOnResume) {
  test::TestWorld tw;
  RecordingRenderer screen{640, 360};
  FrameSnapshots snapshots{tw.w(), screen};
  // Each rendered frame is handed to the recording renderer through this hook; lastUi() reads what
  // arrived there.
  tw.w().renderHook = [&] { snapshots.submit(nullptr); };
  ASSERT_EQ(tw.w().scenes().readBuildList(), "");
  tw.w().scenes().load("GamePlay");
  tw.frames(3);
  EXPECT_TRUE(screen.lastUi().touchControls);
  Component* level = tw.w().findComponentByClass("allenemies");
  ASSERT_NE(level, nullptr);
  // The operation is called by its name, and a failed call ends the test here, so the check below
  // cannot be blamed on the marker.
  ASSERT_TRUE(callOperation(*level, "paused", OpArg()));
  // Frames must run before the check, because the renderer still holds the picture from before the
  // pause.
  tw.frames(2);
  EXPECT_FALSE(screen.lastUi().touchControls) << "not over the pause panel";
  ASSERT_TRUE(callOperation(*level, "resume", OpArg()));
  tw.frames(2);
  EXPECT_TRUE(screen.lastUi().touchControls);
}

}  // namespace
}  // namespace tz
