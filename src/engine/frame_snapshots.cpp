#include "engine/frame_snapshots.h"

#include "engine/world.h"

namespace tz {

void FrameSnapshots::submit(AdOverlay* ads) {
  sceneBuilder_.build(world_, scene_);
  ui_.build(world_, renderer_.screenWidth(), renderer_.screenHeight(), uiList_);
  renderer_.drawFrame(scene_, uiList_, ads);
}

}  // namespace tz
