#pragma once
#include "platform/render_list.h"

namespace tz {

class World;

// Fills the frame's render list from the scene: the main camera (with its shake), the
// lights, and every enabled, visible MeshRenderer on an active object. The list's storage
// is reused from frame to frame.
void buildRenderList(World& w, RenderList& out);

}  // namespace tz
