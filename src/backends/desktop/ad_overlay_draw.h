#pragma once
#include <cstdint>
#include <vector>

#include "platform/ad_overlay.h"

struct ImDrawList;

namespace tz::desktop {

class Fonts;

// The art of the house ads that fill the placeholders: the game's own icon (a GL
// texture, 0 for none) beside its name and an install button.
struct HouseAd {
  unsigned icon = 0;
  const char* title = "TARGET ZERO";
  const char* tagline = "Clear the zone. 30 levels.";
};

// Draws the ad networks' placeholders as house ads, opaque, at the place and size their
// slot asks: banners first, then the full-screen ads (topmost last) with their countdown
// and buttons. Clicks are the caller's: hit-test them with overlayButtonAt and forward
// the id to AdOverlay::pressOverlayButton.
void drawAdOverlay(ImDrawList* dl, const Fonts& fonts, const HouseAd& ad,
                   const std::vector<AdOverlayItem>& items, int screenW, int screenH);

}  // namespace tz::desktop
