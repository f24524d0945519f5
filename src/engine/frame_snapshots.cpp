#include "engine/frame_snapshots.h"

#include "engine/world.h"

namespace tz {

void FrameSnapshots::submit(AdOverlay* ads) {
  if (renderer_.drawsScene()) {
    sceneBuilder_.build(world_, scene_);
  } else {
    scene_.hasCamera = false;
    scene_.items.clear();
    scene_.lights.clear();
    scene_.environment.pointLightCount = 0;
    scene_.skinPalette.clear();
  }
  ui_.build(world_, renderer_.screenWidth(), renderer_.screenHeight(), uiList_);
  renderer_.drawFrame(scene_, uiList_, ads);
}

}  // namespace tz
