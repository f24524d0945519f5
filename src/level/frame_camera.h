#pragma once
#include <cstdint>

#include "engine/render.h"
#include "engine/world.h"

namespace tz {

// The main camera, looked up once a frame for everything of the level that asks: the
// lookup walks the objects, and a crowd whose every bar and figure asked for it made a
// frame quadratic in the crowd.
struct FrameCamera : System {
  explicit FrameCamera(World& w) : world(w) {}
  Camera* camera() {
    if (frame != world.frameNumber()) {
      frame = world.frameNumber();
      cam = Camera::main(world);
    }
    return cam;
  }

 private:
  World& world;
  Camera* cam = nullptr;
  int64_t frame = -1;
};

}  // namespace tz
