#include "backends/desktop/ad_overlay_draw.h"

#include <imgui.h>

#include <cmath>
#include <string>

namespace tz::desktop {

namespace {

void centredText(ImDrawList* dl, float px, const Rect& r, float yFrac, ImU32 col, const std::string& text) {
  ImFont* font = ImGui::GetFont();
  ImVec2 size = font->CalcTextSizeA(px, r.w, 0, text.c_str());
  dl->AddText(font, px, {r.x + (r.w - size.x) / 2, r.y + r.h * yFrac - size.y / 2}, col, text.c_str());
}

const char* kindName(AdOverlayItem::Kind k) {
  switch (k) {
    case AdOverlayItem::Kind::Banner:
      return "banner";
    case AdOverlayItem::Kind::Interstitial:
      return "interstitial";
    case AdOverlayItem::Kind::RewardedVideo:
      return "rewarded video";
    case AdOverlayItem::Kind::Video:
      return "video";
  }
  return "";
}

}  // namespace

void drawAdOverlay(ImDrawList* dl, const std::vector<AdOverlayItem>& items, int screenW, int screenH) {
  float s = adUnitScale(screenW, screenH);
  const ImU32 white = IM_COL32(255, 255, 255, 255);
  for (auto& item : items) {
    if (item.kind == AdOverlayItem::Kind::Banner) {
      Rect r = bannerRect(item, screenW, screenH);
      dl->AddRectFilled({r.x, r.y}, {r.x + r.w, r.y + r.h}, IM_COL32(250, 200, 40, 235));
      dl->AddRect({r.x, r.y}, {r.x + r.w, r.y + r.h}, IM_COL32(60, 40, 0, 255), 0, 0, 2 * s);
      std::string text = "AD  " + item.network + " " + kindName(item.kind) + " " +
                         std::to_string(item.width) + "x" + std::to_string(item.height);
      centredText(dl, std::min(16 * s, r.h * 0.45f), r, 0.5f, IM_COL32(40, 25, 0, 255), text);
      continue;
    }
    Rect full{0, 0, float(screenW), float(screenH)};
    dl->AddRectFilled({0, 0}, {full.w, full.h}, IM_COL32(20, 24, 36, 245));
    centredText(dl, 64 * s, full, 0.38f, IM_COL32(250, 200, 40, 255), "AD");
    centredText(dl, 18 * s, full, 0.52f, white, item.network + " " + kindName(item.kind));
    std::string status;
    if (item.kind == AdOverlayItem::Kind::RewardedVideo)
      status = item.rewardEarned ? "Reward earned"
                                 : "Reward in " + std::to_string(int(std::ceil(item.secondsLeft))) + " s";
    else if (item.secondsLeft > 0)
      status = "Ends in " + std::to_string(int(std::ceil(item.secondsLeft))) + " s";
    if (!status.empty()) centredText(dl, 14 * s, full, 0.60f, IM_COL32(200, 200, 210, 255), status);
    for (auto& b : fullScreenButtons(item, screenW, screenH)) {
      const Rect& r = b.rect;
      dl->AddRectFilled({r.x, r.y}, {r.x + r.w, r.y + r.h}, IM_COL32(70, 75, 95, 255), 4 * s);
      centredText(dl, 14 * s, r, 0.5f, white, b.id == "close" ? "X" : "Skip");
    }
  }
}

}  // namespace tz::desktop
