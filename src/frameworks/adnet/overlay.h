#pragma once
#include "platform/ad_overlay.h"

// The networks draw through the platform's ad overlay: they fill its items and take
// its button presses.
namespace tz::adnet {

using tz::AdOverlay;
using tz::AdOverlayButton;
using tz::AdOverlayItem;
using tz::adUnitScale;
using tz::bannerRect;
using tz::fullScreenButtons;
using tz::overlayButtonAt;

}  // namespace tz::adnet
