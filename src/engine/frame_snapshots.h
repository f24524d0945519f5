#pragma once
#include "engine/render_list_builder.h"
#include "engine/ui_list_builder.h"
#include "platform/renderer.h"

namespace tz {

class World;

// The world's render hook: builds this frame's render and UI lists and hands them to the
// renderer. The window's UI events come back through uiEvents().
class FrameSnapshots {
 public:
  FrameSnapshots(World& w, Renderer& r) : world_(w), renderer_(r) {}
  // ads: the overlay to draw on top, null when the run has none.
  void submit(AdOverlay* ads);
  UiEvents& uiEvents() { return ui_; }
  const RenderList& renderList() const { return scene_; }
  const UiList& uiList() const { return uiList_; }

 private:
  World& world_;
  Renderer& renderer_;
  RenderListBuilder sceneBuilder_;
  UiListBuilder ui_;
  RenderList scene_;
  UiList uiList_;
};

}  // namespace tz
