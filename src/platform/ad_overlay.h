#pragma once
#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

#include "platform/gui.h"

namespace tz {

// Banner sizes and places on screen, as ad networks name them.
enum class AdSize { Banner, MediumRectangle };
enum class AdPosition { TopLeft, TopRight, Top, BottomLeft, BottomRight, Bottom };

// What the ad networks put on screen this frame, for the window to draw.
struct AdOverlayItem {
  enum class Kind { Banner, Interstitial, RewardedVideo, Video };
  Kind kind = Kind::Banner;
  std::string network;
  std::string adUnitId;
  // Banners: screen place and size in network units (see bannerRect).
  AdPosition position = AdPosition::TopLeft;
  AdSize size = AdSize::Banner;
  int width = 0, height = 0;
  // Full-screen ads: the countdown (0 when none runs) and the buttons on offer;
  // a press goes to pressOverlayButton("close") or ("skip").
  double secondsLeft = 0;
  bool canClose = false;
  bool canSkip = false;
  bool rewardEarned = false;
};

class AdOverlay {
 public:
  virtual ~AdOverlay() = default;
  // Visible, filled banners first, then the full-screen ads bottom to top. The fill form
  // reuses the caller's items (and their strings) from frame to frame.
  virtual void fillOverlay(std::vector<AdOverlayItem>& out) const = 0;
  std::vector<AdOverlayItem> overlay() const {
    std::vector<AdOverlayItem> out;
    fillOverlay(out);
    return out;
  }
  // While true the game below should get no input.
  virtual bool fullScreenShowing() const = 0;
  // "close" or "skip" on the topmost full-screen ad; anything else is ignored.
  virtual void pressOverlayButton(std::string id) = 0;
};

// Network units to pixels: a phone-like landscape screen of 640x360 units fitted
// into the window.
inline float adUnitScale(int screenW, int screenH) {
  return std::max(0.01f, std::min(screenW / 640.f, screenH / 360.f));
}

// Where a banner goes on a screen of screenW x screenH pixels (origin top left).
inline Rect bannerRect(const AdOverlayItem& item, int screenW, int screenH) {
  float s = adUnitScale(screenW, screenH);
  Rect r;
  r.w = item.width * s;
  r.h = item.height * s;
  switch (item.position) {
    case AdPosition::TopLeft:
    case AdPosition::BottomLeft:
      r.x = 0;
      break;
    case AdPosition::TopRight:
    case AdPosition::BottomRight:
      r.x = screenW - r.w;
      break;
    case AdPosition::Top:
    case AdPosition::Bottom:
      r.x = (screenW - r.w) / 2;
      break;
  }
  bool top = item.position == AdPosition::TopLeft || item.position == AdPosition::TopRight ||
             item.position == AdPosition::Top;
  r.y = top ? 0 : screenH - r.h;
  return r;
}

// A full-screen ad's buttons on screen: "close" top right, "skip" bottom right.
struct AdOverlayButton {
  const char* id;
  Rect rect;
};
// At most the two above; held in place, since the window asks for them every frame.
struct AdOverlayButtons {
  AdOverlayButton items[2];
  size_t n = 0;
  size_t size() const { return n; }
  const AdOverlayButton& operator[](size_t i) const { return items[i]; }
  const AdOverlayButton* begin() const { return items; }
  const AdOverlayButton* end() const { return items + n; }
};
inline AdOverlayButtons fullScreenButtons(const AdOverlayItem& item, int screenW, int screenH) {
  float s = adUnitScale(screenW, screenH);
  AdOverlayButtons out;
  float margin = 12 * s;
  if (item.canClose) {
    float side = 32 * s;
    out.items[out.n++] = {"close", Rect{screenW - side - margin, margin, side, side}};
  }
  if (item.canSkip) {
    float w = 90 * s, h = 32 * s;
    out.items[out.n++] = {"skip", Rect{screenW - w - margin, screenH - h - margin, w, h}};
  }
  return out;
}

// The id of the button of the topmost full-screen ad under a click, empty when none.
inline std::string overlayButtonAt(const std::vector<AdOverlayItem>& items, int screenW, int screenH, float x,
                                   float y) {
  if (items.empty() || items.back().kind == AdOverlayItem::Kind::Banner) return {};
  for (auto& b : fullScreenButtons(items.back(), screenW, screenH))
    if (x >= b.rect.x && x < b.rect.x + b.rect.w && y >= b.rect.y && y < b.rect.y + b.rect.h) return b.id;
  return {};
}

}  // namespace tz
