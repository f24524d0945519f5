#pragma once
#include <unordered_map>

#include "engine/kind_cache.h"
#include "platform/render_list.h"

namespace tz {

class World;
class GameObject;
class MeshRenderer;
class ModelAnimator;

// Fills the frame's render list from the scene: the main camera (with its shake), the
// light and the environment, and every enabled, visible MeshRenderer on an active object. The list's storage
// is reused from frame to frame.
class RenderListBuilder {
 public:
  void build(World& w, RenderList& out);

 private:
  // Sky, sun, fog and point lights; after the camera and the lights are in the list.
  void fillEnvironment(World& w, RenderList& out);
  void walk(const GameObject& o, const glm::mat4& parentWorld, RenderList& out);
  RenderItem& next(RenderList& out);
  void addModel(const GameObject& o, MeshRenderer& mr, const glm::mat4& world, RenderList& out);
  // Model-space matrices of a model's nodes at rest, made once per model.
  const std::vector<glm::mat4>& restNodes(const Model& m);

  KindCache<MeshRenderer> meshRenderers_;
  KindCache<ModelAnimator> modelAnimators_;
  std::unordered_map<const Model*, std::vector<glm::mat4>> restNodes_;
  size_t count_ = 0;
};

}  // namespace tz
