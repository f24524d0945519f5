/*
 * Paints placeholder ads into an ImGui draw list. drawAdOverlay() walks the items in order, sends
 * strips to banner() and tall slots and full-screen ads to poster(), and both build on the same
 * panel, icon, button and mark helpers. Sizes are mostly fractions of the slot, so one layout
 * serves many shapes. Nothing is kept between frames, and later items cover earlier ones.
 */
#include "backends/desktop/ad_overlay_draw.h"

#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "backends/desktop/ui_draw.h"

namespace tz::desktop {

namespace {

const ImU32 kInk = IM_COL32(11, 22, 36, 255);
const ImU32 kInkLight = IM_COL32(24, 48, 74, 255);
const ImU32 kYellow = IM_COL32(255, 210, 31, 255);
const ImU32 kGreen = IM_COL32(47, 191, 113, 255);
const ImU32 kWhite = IM_COL32(255, 255, 255, 255);
const ImU32 kGrey = IM_COL32(170, 184, 200, 255);

// ImTextureID is opaque, so the GL name is widened to pointer size before the cast; both steps
// keep the number.
ImTextureID texId(unsigned gl) { return reinterpret_cast<ImTextureID>(static_cast<intptr_t>(gl)); }

void panel(ImDrawList* dl, const Rect& r, float rounding) {
  dl->AddRectFilledMultiColor({r.x, r.y}, {r.x + r.w, r.y + r.h}, kInkLight, kInkLight, kInk, kInk);
  dl->AddRect({r.x, r.y}, {r.x + r.w, r.y + r.h}, IM_COL32(255, 255, 255, 60), rounding, 0, 1);
}

void icon(ImDrawList* dl, const HouseAd& ad, const Rect& r) {
  const float rr = r.w * 0.18f;
  // The flat tile stays visible when ad.icon is 0 and shows through transparent parts of a loaded
  // icon.
  dl->AddRectFilled({r.x, r.y}, {r.x + r.w, r.y + r.h}, IM_COL32(224, 90, 71, 255), rr);
  if (ad.icon)
    dl->AddImageRounded(texId(ad.icon), {r.x, r.y}, {r.x + r.w, r.y + r.h}, {0, 0}, {1, 1}, kWhite, rr);
}

void button(ImDrawList* dl, const Fonts& fonts, const Rect& r, const char* text) {
  dl->AddRectFilled({r.x, r.y}, {r.x + r.w, r.y + r.h}, kGreen, r.h * 0.3f);
  drawTextIn(dl, fonts, std::round(r.h * 0.5f), r, kWhite, text, 1);
}

// The small "Ad" mark every real ad carries in a corner.
void adMark(ImDrawList* dl, const Fonts& fonts, const Rect& r) {
  // A 50-high slot gives 11, while a 90-high one would give 19.8 and is held at 18.
  const float h = std::clamp(r.h * 0.22f, 10.0f, 18.0f);
  Rect m{r.x + 2, r.y + 2, h * 1.6f, h};
  dl->AddRectFilled({m.x, m.y}, {m.x + m.w, m.y + m.h}, kYellow, 2);
  drawTextIn(dl, fonts, std::round(h * 0.75f), m, kInk, "Ad", 1);
}

// A banner strip: icon, name and tagline, install button, all inside the slot.
void banner(ImDrawList* dl, const Fonts& fonts, const HouseAd& ad, const Rect& r) {
  panel(dl, r, 0);
  // In a 320x50 slot pad is 6 and the icon 38 wide; the button takes min(96, 98.8) = 96, which
  // leaves the text 320 - 50 - 96 - 18 = 156. The tagline would be 9.12 px there, so it is
  // skipped.
  const float pad = r.h * 0.12f;
  const float side = r.h - 2 * pad;
  icon(dl, ad, {r.x + pad, r.y + pad, side, side});
  const float bw = std::min(r.w * 0.3f, side * 2.6f), bh = side * 0.62f;
  button(dl, fonts, {r.x + r.w - pad - bw, r.y + (r.h - bh) / 2, bw, bh}, "INSTALL");
  const float tx = r.x + 2 * pad + side, tw = r.w - (tx - r.x) - bw - 3 * pad;
  drawTextIn(dl, fonts, std::round(side * 0.36f), {tx, r.y + pad, tw, side * 0.5f}, kYellow, ad.title, 0);
  // Below a readable size the tagline is left out rather than drawn as a smudge.
  if (side * 0.24f >= 10)
    drawTextIn(dl, fonts, std::round(side * 0.24f), {tx, r.y + pad + side * 0.5f, tw, side * 0.5f}, kGrey,
               ad.tagline, 0);
  adMark(dl, fonts, r);
}

// A medium rectangle or a full-screen ad: the icon large, the name, the tagline and
// the install button under it.
void poster(ImDrawList* dl, const Fonts& fonts, const HouseAd& ad, const Rect& r, float unit) {
  panel(dl, r, 0);
  // For 300x250 the height decides: min(126, 95) = 95. The icon starts at 20, the title at 122.5,
  // and the button at 250 - 35 - 15 = 200 if unit is 1.
  const float side = std::min(r.w * 0.42f, r.h * 0.38f);
  icon(dl, ad, {r.x + (r.w - side) / 2, r.y + r.h * 0.08f, side, side});
  float y = r.y + r.h * 0.08f + side + r.h * 0.03f;
  const float titlePx = std::round(std::min(r.w * 0.1f, 40 * unit));
  drawTextIn(dl, fonts, titlePx, {r.x, y, r.w, titlePx * 1.3f}, kYellow, ad.title, 1);
  y += titlePx * 1.3f;
  const float tagPx = std::round(titlePx * 0.5f);
  drawTextIn(dl, fonts, tagPx, {r.x + r.w * 0.05f, y, r.w * 0.9f, tagPx * 1.4f}, kGrey, ad.tagline, 1);
  const float bw = r.w * 0.62f, bh = std::min(r.h * 0.14f, 44 * unit);
  button(dl, fonts, {r.x + (r.w - bw) / 2, r.y + r.h - bh - r.h * 0.06f, bw, bh}, "INSTALL");
  adMark(dl, fonts, r);
}

}  // namespace

void drawAdOverlay(ImDrawList* dl, const Fonts& fonts, const HouseAd& ad,
                   const std::vector<AdOverlayItem>& items, int screenW, int screenH) {
  const float s = adUnitScale(screenW, screenH);
  for (auto& item : items) {
    if (item.kind == AdOverlayItem::Kind::Banner) {
      Rect r = bannerRect(item, screenW, screenH);
      if (r.w <= 0 || r.h <= 0) continue;
      // Shape decides too: a 320x200 slot becomes a poster since 200 > 160, while 320x50 stays a
      // strip.
      if (item.size == AdSize::MediumRectangle || r.h > r.w * 0.5f)
        poster(dl, fonts, ad, r, s);
      else
        banner(dl, fonts, ad, r);
      continue;
    }
    Rect full{0, 0, float(screenW), float(screenH)};
    // Hides the game and any banner drawn earlier in the list.
    dl->AddRectFilled({0, 0}, {full.w, full.h}, kInk);
    // The full-screen ad as a phone's portrait card in the middle of the screen.
    const float ch = full.h * 0.86f, cw = std::min(full.w * 0.9f, ch * 0.75f);
    // On 1280x720 the card is 464.4 by 619.2, placed at 407.8, 50.4.
    poster(dl, fonts, ad, {(full.w - cw) / 2, (full.h - ch) / 2, cw, ch}, s);
    // The countdown in a buffer of its own: a string built each frame would allocate.
    char status[32] = "";
    // Rounded up, so 0.2 s left still reads 1 rather than 0.
    const int left = int(std::ceil(item.secondsLeft));
    if (item.kind == AdOverlayItem::Kind::RewardedVideo && item.rewardEarned)
      std::snprintf(status, sizeof status, "Reward earned");
    else if (item.kind == AdOverlayItem::Kind::RewardedVideo)
      std::snprintf(status, sizeof status, "Reward in %d s", left);
    else if (item.secondsLeft > 0)
      std::snprintf(status, sizeof status, "Ends in %d s", left);
    // The text stays empty for an ad that isn't a rewarded video once its time is up.
    if (status[0])
      drawTextIn(dl, fonts, std::round(14 * s), {12 * s, 12 * s, 200 * s, 24 * s}, kWhite, status, 0);
    // Drawn after the poster so the buttons lie on top of it.
    for (auto& b : fullScreenButtons(item, screenW, screenH)) {
      const Rect& r = b.rect;
      dl->AddRectFilled({r.x, r.y}, {r.x + r.w, r.y + r.h}, IM_COL32(70, 75, 95, 255), 4 * s);
      drawTextIn(dl, fonts, std::round(14 * s), r, kWhite, std::string_view(b.id) == "close" ? "X" : "Skip",
                 1);
    }
  }
}

}  // namespace tz::desktop
