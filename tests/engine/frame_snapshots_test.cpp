// The render hook's snapshots, checked headless through the recording renderer.
#include "engine/frame_snapshots.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "backends/headless/recording_renderer.h"
#include "engine/scene_service.h"
#include "support/test_world.h"

namespace tz {
namespace {

// A world whose render hook hands each frame's scene to a 640 × 360 recording renderer, so the
// tests can read back the last lists submitted. The snapshots hold on to the world and the screen,
// so they are declared after both: members are built in this order and destroyed in reverse.
struct Recorded {
  test::TestWorld tw;
  RecordingRenderer screen{640, 360};
  FrameSnapshots snapshots{tw.w(), screen};
  Recorded() {
    // The hook captures this, so a Recorded must stay where it was built; a copy's hook would
    // still submit the first one's snapshots.
    tw.w().renderHook = [this] { snapshots.submit(nullptr); };
  }
  // Looks for a whole-string match, and only in the last UI list drawn.
  bool hasText(const std::string& text) const {
    auto& items = screen.lastUi().items;
    return std::any_of(items.begin(), items.end(), [&](const UiItem& i) { return i.text == text; });
  }
};

TEST(FrameSnapshots, EachFrameHandsTheRendererWhatTheSceneShows) {
  Recorded r;
  r.tw.load(R"({"objects": [
    {"name": "Main Camera", "tag": "MainCamera", "position": [0, 1, -5], "components": [{"class": "Camera"}]},
    {"name": "Crate", "position": [0, 0.5, 0], "components": [{"class": "MeshRenderer", "texture": "textures/crate.png"}]},
    {"name": "Floor", "scale": [4, 1, 4], "components": [{"class": "MeshRenderer", "mesh": "plane"}]},
    {"name": "Title", "components": [{"class": "Label", "text": "HELLO", "size": [200, 40], "fontSize": 40}]}
  ]})");
  r.tw.frames(2);
  EXPECT_EQ(r.screen.framesDrawn(), 2);
  const RenderList& scene = r.screen.lastScene();
  EXPECT_TRUE(scene.hasCamera);
  // The two MeshRenderers make the two items; the crate names no mesh and is listed as a box.
  ASSERT_EQ(scene.items.size(), 2u);
  EXPECT_EQ(scene.items[0].mesh, "box");
  EXPECT_EQ(scene.items[1].mesh, "plane");
  EXPECT_TRUE(scene.lights.empty());
  const UiList& ui = r.screen.lastUi();
  ASSERT_EQ(ui.items.size(), 1u);
  EXPECT_EQ(ui.items[0].text, "HELLO");
  // Laid out for the renderer's screen: half the reference height.
  EXPECT_FLOAT_EQ(ui.items[0].rect.w, 100);
  EXPECT_FLOAT_EQ(ui.items[0].fontPx, 20);
  EXPECT_TRUE(r.screen.lastAds().empty());

  r.tw.w().destroy(r.tw.w().findAny("Crate"));
  r.tw.frames(1);
  EXPECT_EQ(r.screen.lastScene().items.size(), 1u) << "a destroyed object is gone from the next frame's list";
}

TEST(FrameSnapshots, TheLevelAsksForTouchControlsAndTheMenuDoesNot) {
  Recorded r;
  ASSERT_EQ(r.tw.w().scenes().readBuildList(), "");
  r.tw.w().scenes().load("MainMenuFinal");
  r.tw.frames(3);
  EXPECT_TRUE(r.hasText("PLAY"));
  EXPECT_FALSE(r.screen.lastUi().touchControls);
  EXPECT_FALSE(r.screen.lastScene().items.empty());

  // The second scene goes into the same world and renderer, so the touch-control flag has to
  // change from false to true between two lists.
  r.tw.w().scenes().load("GamePlay");
  r.tw.frames(3);
  EXPECT_TRUE(r.screen.lastUi().touchControls);
  EXPECT_GT(r.screen.lastScene().items.size(), 50u);
  EXPECT_EQ(r.screen.lastScene().lights.size(), 1u);
}

}  // namespace
}  // namespace tz
