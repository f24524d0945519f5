#pragma once
#include "platform/ad_overlay.h"
#include "platform/render_list.h"
#include "platform/ui_list.h"

namespace tz {

// Draws a frame from its snapshots: the 3D view, the retained UI over it, the ad
// overlay on top. The lists are valid only during the call.
class Renderer {
 public:
  virtual ~Renderer() = default;
  // Screen size in UI pixels, the UI list's coordinates.
  virtual int screenWidth() const = 0;
  virtual int screenHeight() const = 0;
  // ads: null when the run has no ad networks.
  virtual void drawFrame(const RenderList& scene, const UiList& ui, AdOverlay* ads) = 0;
  // False when nothing shows the 3D view: its list is then not built (an empty one is
  // passed), which spares posing every skinned character each frame.
  virtual bool drawsScene() const { return true; }
};

}  // namespace tz
