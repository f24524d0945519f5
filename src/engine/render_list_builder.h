#pragma once
#include "engine/kind_cache.h"
#include "platform/render_list.h"

namespace tz {

class World;
class GameObject;
class MeshRenderer;

// Fills the frame's render list from the scene: the main camera (with its shake), the
// light, and every enabled, visible MeshRenderer on an active object. The list's storage
// is reused from frame to frame.
class RenderListBuilder {
 public:
  void build(World& w, RenderList& out);

 private:
  void walk(const GameObject& o, const glm::mat4& parentWorld, RenderList& out);

  KindCache<MeshRenderer> meshRenderers_;
  size_t count_ = 0;
};

}  // namespace tz
