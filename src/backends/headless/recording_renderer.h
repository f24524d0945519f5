#pragma once
#include <vector>

#include "platform/renderer.h"

namespace tz {

// No screen: keeps copies of the last frame's lists and overlay, so a test or the runner
// can check what would be drawn.
class RecordingRenderer : public Renderer {
 public:
  RecordingRenderer(int w = 1280, int h = 720) : w_(w), h_(h) {}
  int screenWidth() const override { return w_; }
  int screenHeight() const override { return h_; }
  void setScreenSize(int w, int h) { w_ = w, h_ = h; }
  void drawFrame(const RenderList& scene, const UiList& ui, AdOverlay* ads) override {
    if (recordScene) scene_ = scene;
    copyKeeping(ui_, ui, spareUi_);
    if (ads)
      ads->fillOverlay(ads_);
    else
      ads_.clear();
    ++frames_;
  }
  bool drawsScene() const override { return recordScene; }
  // A headless game run has no one to look at its 3D view; tests that check it keep this on.
  bool recordScene = true;
  const RenderList& lastScene() const { return scene_; }
  const UiList& lastUi() const { return ui_; }
  const std::vector<AdOverlayItem>& lastAds() const { return ads_; }
  int framesDrawn() const { return frames_; }

 private:
  int w_, h_;
  RenderList scene_;
  UiList ui_;
  std::vector<UiItem> spareUi_;
  std::vector<AdOverlayItem> ads_;
  int frames_ = 0;
};

}  // namespace tz
