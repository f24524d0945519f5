#pragma once
#include <vector>

#include "platform/ad_overlay.h"

struct ImDrawList;

namespace tz::desktop {

// Draws the ad networks' placeholders: banners at their places, then the full-screen
// ads (topmost last) with their countdown and buttons. Clicks are the caller's: hit-test
// them with overlayButtonAt and forward the id to AdOverlay::pressOverlayButton.
void drawAdOverlay(ImDrawList* dl, const std::vector<AdOverlayItem>& items, int screenW, int screenH);

}  // namespace tz::desktop
