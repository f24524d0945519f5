#include "backends/desktop/ui_draw.h"

#include <SDL.h>
#include <imgui.h>
#ifndef TZ_UI_STB_FONTS
#include <imgui_freetype.h>
#endif

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "backends/desktop/desktop_input.h"
#include "backends/desktop/renderer.h"
#include "backends/desktop/ui_hit_test.h"

namespace tz::desktop {

namespace {

constexpr const char* kGameFont = "fonts/DejaVuSans.ttf";
constexpr const char* kSystemFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

ImU32 col(const Color& c, float alphaScale = 1) {
  auto b = [](float v) { return int(std::lround(std::clamp(v, 0.0f, 1.0f) * 255)); };
  return IM_COL32(b(c.r), b(c.g), b(c.b), b(c.a * alphaScale));
}

Color mix(const Color& a, const Color& b, float t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

ImVec2 tl(const Rect& r) { return {r.x, r.y}; }
ImVec2 br(const Rect& r) { return {r.x + r.w, r.y + r.h}; }

float roundingFor(const Rect& r, float want) {
  // Limits the radius to half the shorter side: a 40 by 16 rectangle asking for 12 gets 8.
  return std::max(0.0f, std::min(want, std::min(r.w, r.h) * 0.5f));
}

ImTextureID texId(unsigned gl) { return reinterpret_cast<ImTextureID>(static_cast<intptr_t>(gl)); }

// A soft drop shadow under raised elements, for depth at phone size.
void shadow(ImDrawList* dl, const Rect& r, float rounding, float s) {
  Rect d{r.x, r.y + 3 * s, r.w, r.h};
  dl->AddRectFilled(tl(d), br(d), IM_COL32(0, 0, 0, 60), rounding);
}

}  // namespace

bool Fonts::needsRebuild(int h) const {
  if (!builtFor_) return true;
  // Faces built for a height of 720 are kept from 612 to 849 and rebuilt outside that.
  float ratio = float(h) / float(builtFor_);
  return ratio < 0.85f || ratio > 1.18f;
}

bool Fonts::build(const std::filesystem::path& assetRoot, int h) {
  h = std::max(h, 90);
  ImGuiIO& io = ImGui::GetIO();
  io.Fonts->Clear();
#ifndef TZ_UI_STB_FONTS
  io.Fonts->FontBuilderIO = ImGuiFreeType::GetBuilderForFreeType();
#endif
  const float s = float(h) / 720.0f;
  smallPx_ = std::clamp(std::round(30 * s), 12.0f, 90.0f);
  largePx_ = std::clamp(std::round(64 * s), 24.0f, 160.0f);
  // Typed names need the wider set; the large face is for titles and numbers only,
  // which keeps the atlas (and start-up) small.
  static const ImWchar textRanges[] = {0x0020, 0x024F, 0x0370, 0x03FF, 0x0400, 0x04FF,
                                       0x2010, 0x2044, 0x20AC, 0x20AC, 0};
  static const ImWchar titleRanges[] = {0x0020, 0x00FF, 0};
  std::error_code ec;
  file_.clear();
  for (auto candidate : {(assetRoot / kGameFont).string(), std::string(kSystemFont)})
    if (!candidate.empty() && std::filesystem::exists(candidate, ec)) {
      file_ = candidate;
      break;
    }
  ImFontConfig cfg;
  cfg.OversampleH = 1;
  small_ = large_ = nullptr;
  if (!file_.empty()) {
    small_ = io.Fonts->AddFontFromFileTTF(file_.c_str(), smallPx_, &cfg, textRanges);
    large_ = small_ ? io.Fonts->AddFontFromFileTTF(file_.c_str(), largePx_, &cfg, titleRanges) : nullptr;
  }
  bool ok = small_ && large_;
  if (!ok) {
    io.Fonts->Clear();
    small_ = large_ = io.Fonts->AddFontDefault();
    smallPx_ = largePx_ = small_->FontSize;
  }
  io.FontDefault = small_;
  builtFor_ = h;
  return ok;
}

ImFont* Fonts::pick(float px, std::string_view text) const {
  if (!small_) return ImGui::GetFont();
  // UTF-8 lead bytes from 0xC4 start characters beyond the large face's range.
  bool wide =
      std::any_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) >= 0xC4; });
  // With a small face of 30 pixels, text above 42 takes the large one, unless it holds characters
  // that face was not loaded with.
  return px > smallPx_ * 1.4f && !wide ? large_ : small_;
}

void drawTextIn(ImDrawList* dl, const Fonts& fonts, float px, const Rect& r, unsigned colour,
                std::string_view text, int align) {
  if (text.empty() || px <= 0.5f) return;
  ImFont* font = fonts.pick(px, text);
  const float scale = px / font->FontSize;
  struct Line {
    const char *b, *e;
    float w;
  };
  // Kept from call to call (the UI draws on the main thread only): a fresh list for each
  // label would allocate every frame.
  static std::vector<Line> lines;
  lines.clear();
  const char* p = text.data();
  const char* end = p + text.size();
  const float wrapW = std::max(r.w, px);
  for (;;) {
    const char* nl = std::find(p, end, '\n');
    // Greedy word wrap within this paragraph.
    const char* s = p;
    // The body runs at least once, so an empty paragraph still adds a line and blank lines keep
    // their height.
    do {
      const char* e = nl;
      if (font->CalcTextSizeA(px, FLT_MAX, 0, s, nl).x > wrapW) {
        e = font->CalcWordWrapPositionA(scale, s, nl, wrapW);
        // A break at s itself would never advance, so one byte is taken, and the continuation
        // bytes after it follow to keep a UTF-8 character whole.
        if (e <= s) e = s + 1;
        while (e < nl && (static_cast<unsigned char>(*e) & 0xC0) == 0x80) ++e;
      }
      const char* lineEnd = e;
      while (lineEnd > s && lineEnd[-1] == ' ') --lineEnd;
      // The width is measured without trailing spaces, which would otherwise shift centred and
      // right-aligned lines.
      lines.push_back({s, lineEnd, font->CalcTextSizeA(px, FLT_MAX, 0, s, lineEnd).x});
      s = e;
      while (s < nl && *s == ' ') ++s;
    } while (s < nl);
    if (nl == end) break;
    p = nl + 1;
  }
  const float lineH = px * 1.15f;
  // Two lines at 20 pixels make a block of 46; in a height of 100 it starts 27 down, and 1.5 more
  // centres the text within its line.
  float y = r.y + (r.h - lineH * float(lines.size())) * 0.5f + (lineH - px) * 0.5f;
  for (auto& l : lines) {
    float x = align == 0 ? r.x : align == 2 ? r.x + r.w - l.w : r.x + (r.w - l.w) * 0.5f;
    dl->AddText(font, px, {std::round(x), std::round(y)}, colour, l.b, l.e);
    y += lineH;
  }
}

void drawRetainedUi(ImDrawList* dl, SceneRenderer& rend, const Fonts& fonts, const UiList& ui,
                    const UiPointer& ptr) {
  const float s = ui.scale;
  // hitTest walks the list backwards while drawing runs forwards, so of the items that take input
  // the one painted last wins, and a visible panel over a button takes the hover from it.
  const UiItem* hit = hitTest(ui, ptr.x, ptr.y);
  const uint32_t hovered = hit ? hit->id : 0;
  for (const UiItem& n : ui.items) {
    const Rect& r = n.rect;
    if (r.w <= 0 || r.h <= 0) continue;
    switch (n.kind) {
      case UiItem::Kind::Panel: {
        float rr = roundingFor(r, n.rounding);
        if (n.texture)
          dl->AddImageRounded(texId(rend.texture(n.texture)), tl(r), br(r), {0, 0}, {1, 1}, col(n.color), rr);
        else
          dl->AddRectFilled(tl(r), br(r), col(n.color), rr);
        break;
      }
      case UiItem::Kind::Label:
        drawTextIn(dl, fonts, n.fontPx, r, col(n.color), n.text, n.align);
        break;
      case UiItem::Kind::Button: {
        Color c = n.color, tc = n.textColor;
        if (!n.interactable) {
          // The target carries c.a, so this greys the colour and leaves the alpha to the next
          // line.
          c = mix(c, {0.55f, 0.57f, 0.6f, c.a}, 0.7f);
          c.a *= 0.75f;
          tc.a *= 0.55f;
        } else if (ptr.pressed == n.id && hovered == n.id) {
          // The pressed look needs the pointer still over the button; dragging off it brings back
          // the normal look.
          c = mix(c, {0, 0, 0, c.a}, 0.2f);
        } else if (hovered == n.id) {
          c = mix(c, {1, 1, 1, c.a}, 0.12f);
        }
        float rr = roundingFor(r, 12 * s);
        if (n.interactable) shadow(dl, r, rr, s);
        if (n.texture)
          dl->AddImageRounded(texId(rend.texture(n.texture)), tl(r), br(r), {0, 0}, {1, 1}, col(c), rr);
        else
          dl->AddRectFilled(tl(r), br(r), col(c), rr);
        dl->AddRect(tl(r), br(r), col(mix(c, {0, 0, 0, c.a}, 0.25f)), rr, 0, std::max(1.0f, 1.5f * s));
        Rect inner{r.x + 8 * s, r.y, r.w - 16 * s, r.h};
        drawTextIn(dl, fonts, n.fontPx, inner, col(tc), n.text, 1);
        break;
      }
      case UiItem::Kind::Slider: {
        float rr = r.h * 0.5f;
        dl->AddRectFilled(tl(r), br(r), col(n.backColor), rr);
        if (n.value > 0) {
          // The fill is at least as wide as the bar is high, to leave room for both round ends: a
          // 200 by 20 bar at 0.05 gets 20 pixels, not 10.
          Rect f{r.x, r.y, std::max(r.w * n.value, std::min(r.h, r.w)), r.h};
          dl->AddRectFilled(tl(f), br(f), col(n.color), rr);
        }
        break;
      }
      case UiItem::Kind::TextField: {
        const bool focused = ptr.focused == n.id;
        float rr = roundingFor(r, 8 * s);
        dl->AddRectFilled(tl(r), br(r), IM_COL32(250, 250, 252, 240), rr);
        dl->AddRect(tl(r), br(r), focused ? IM_COL32(40, 128, 242, 255) : IM_COL32(150, 156, 166, 255), rr, 0,
                    (focused ? 2.5f : 1.5f) * s);
        Rect inner{r.x + 12 * s, r.y, r.w - 24 * s, r.h};
        float px = n.fontPx;
        const bool empty = n.text.empty();
        const std::string& shown = empty ? n.placeholder : n.text;
        drawTextIn(dl, fonts, px, inner, empty ? IM_COL32(130, 136, 146, 255) : IM_COL32(25, 28, 34, 255),
                   shown, 0);
        if (focused && (SDL_GetTicks() / 500) % 2 == 0) {
          ImFont* f = fonts.pick(px, n.text);
          // An empty field counts as width 0, so the caret stands at the start of the placeholder,
          // not after it.
          float x = inner.x + (empty ? 0 : f->CalcTextSizeA(px, FLT_MAX, 0, n.text.c_str()).x) + 2 * s;
          float cy = r.y + r.h * 0.5f;
          dl->AddLine({x, cy - px * 0.55f}, {x, cy + px * 0.55f}, IM_COL32(25, 28, 34, 255),
                      std::max(1.0f, 2 * s));
        }
        break;
      }
    }
  }
}

void drawTouchControls(ImDrawList* dl, const Fonts& fonts, const DesktopInput& in) {
  const TouchLayout l = in.touchLayout();
  const float s = l.stick.r / 115.0f;
  dl->AddCircleFilled({l.stick.x, l.stick.y}, l.stick.r, IM_COL32(255, 255, 255, 40), 48);
  dl->AddCircle({l.stick.x, l.stick.y}, l.stick.r, IM_COL32(255, 255, 255, 120), 48, 3 * s);
  // At full deflection along an axis the knob's rim just meets the circle's. Screen y grows
  // downwards, so a positive stickY is subtracted to move the knob up.
  const float travel = l.stick.r - l.knob;
  ImVec2 knob{l.stick.x + in.stickX() * travel, l.stick.y - in.stickY() * travel};
  dl->AddCircleFilled(knob, l.knob, IM_COL32(255, 255, 255, 150), 32);
  struct B {
    const Circle& c;
    TouchPart part;
    const char* text;
    ImU32 tint;
  };
  const B buttons[] = {{l.fire, TouchPart::Fire, "FIRE", IM_COL32(230, 70, 60, 255)},
                       {l.aim, TouchPart::Aim, "AIM", IM_COL32(60, 140, 240, 255)}};
  for (auto& b : buttons) {
    const bool held = in.touchHeld(b.part);
    // Replaces the tint's alpha byte and keeps its colour bytes.
    ImU32 fill = (b.tint & 0x00FFFFFF) | (ImU32(held ? 200 : 90) << IM_COL32_A_SHIFT);
    dl->AddCircleFilled({b.c.x, b.c.y}, b.c.r, fill, 40);
    dl->AddCircle({b.c.x, b.c.y}, b.c.r, IM_COL32(255, 255, 255, held ? 230 : 140), 40, 3 * s);
    Rect r{b.c.x - b.c.r, b.c.y - b.c.r, 2 * b.c.r, 2 * b.c.r};
    drawTextIn(dl, fonts, 24 * s, r, IM_COL32(255, 255, 255, 235), b.text, 1);
  }
}

// Immediate-mode pass.

void DesktopGui::beginPass() {
  RecordingGui::beginPass();
  stack_.clear();
  // Restarting the count makes the window names repeat from pass to pass, so ImGui finds the same
  // windows again.
  areas_ = 0;
}

void DesktopGui::endPass() {
  // Each round ends one area and the groups left open in it, the full-screen one from ensureArea
  // included, since ImGui needs an End for every Begin.
  if (frameOpen_)
    while (!stack_.empty()) closeTo(Kind::Area);
  stack_.clear();
  RecordingGui::endPass();
}

void DesktopGui::beforeItem() {
  if (!frameOpen_) return;
  ensureArea();
  Frame& f = stack_.back();
  // ImGui places items below each other by default; SameLine before the second and later ones
  // makes a row.
  if (f.kind == Kind::Horizontal && f.items > 0) ImGui::SameLine();
  ++f.items;
}

void DesktopGui::ensureArea() {
  if (!stack_.empty()) return;
  // Labels outside any area lay out on the whole screen.
  beginArea({0, 0, float(screenWidth()), float(screenHeight())});
}

void DesktopGui::beginArea(Rect r) {
  RecordingGui::beginArea(r);
  if (!frameOpen_) return;
  // Nested areas are relative to the enclosing one.
  float ox = 0, oy = 0;
  // An area at (10, 20) inside one at (100, 50) opens at (110, 70). Groups in between are passed
  // over, as they hold no origin.
  for (auto it = stack_.rbegin(); it != stack_.rend(); ++it)
    if (it->kind == Kind::Area) {
      ox = it->x, oy = it->y;
      break;
    }
  Frame f{Kind::Area, 0, ox + r.x, oy + r.y};
  ImGui::SetNextWindowPos({f.x, f.y});
  // A size of 0 would ask ImGui to fit the window to its contents.
  ImGui::SetNextWindowSize({std::max(r.w, 1.0f), std::max(r.h, 1.0f)});
  char name[32];
  std::snprintf(name, sizeof name, "##gui%d", areas_++);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, {0, 0});
  ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0);
  ImGui::Begin(name, nullptr,
               ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoBackground | ImGuiWindowFlags_NoInputs |
                   ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoFocusOnAppearing |
                   ImGuiWindowFlags_NoNav | ImGuiWindowFlags_NoMove);
  ImGui::PopStyleVar(2);
  stack_.push_back(f);
}

void DesktopGui::closeTo(Kind k) {
  // Pops groups left open, then the frame of kind k itself.
  while (!stack_.empty()) {
    Kind top = stack_.back().kind;
    stack_.pop_back();
    if (top == Kind::Area)
      ImGui::End();
    else
      ImGui::EndGroup();
    // Stops at an area even when k is a group, so one call ends at most one window.
    if (top == k || top == Kind::Area) return;
  }
}

void DesktopGui::endArea() {
  RecordingGui::endArea();
  if (!frameOpen_) return;
  if (std::none_of(stack_.begin(), stack_.end(), [](const Frame& f) { return f.kind == Kind::Area; })) return;
  closeTo(Kind::Area);
}

void DesktopGui::beginVertical() {
  RecordingGui::beginVertical();
  if (!frameOpen_) return;
  // Comes before BeginGroup so that the group is placed and counted as an item of its parent.
  beforeItem();
  ImGui::BeginGroup();
  stack_.push_back({Kind::Vertical});
}

void DesktopGui::beginHorizontal() {
  RecordingGui::beginHorizontal();
  if (!frameOpen_) return;
  beforeItem();
  ImGui::BeginGroup();
  stack_.push_back({Kind::Horizontal});
}

void DesktopGui::endVertical() {
  RecordingGui::endVertical();
  // With another kind on top, the ImGui groups stay open until their area closes, which keeps the
  // begin and end calls nested.
  if (frameOpen_ && !stack_.empty() && stack_.back().kind == Kind::Vertical) closeTo(Kind::Vertical);
}

void DesktopGui::endHorizontal() {
  RecordingGui::endHorizontal();
  if (frameOpen_ && !stack_.empty() && stack_.back().kind == Kind::Horizontal) closeTo(Kind::Horizontal);
}

void DesktopGui::label(const std::string& text, const GuiStyle& style) {
  RecordingGui::label(text, style);
  if (!frameOpen_) return;
  beforeItem();
  const float px =
      style.fontSize > 0 ? float(style.fontSize) : std::round(22.0f * float(screenHeight()) / 720.0f);
  ImFont* font = fonts_.pick(px, text);
  ImVec2 size = font->CalcTextSizeA(px, FLT_MAX, 0, text.c_str());
  ImVec2 at = ImGui::GetCursorScreenPos();
  ImGui::GetWindowDrawList()->AddText(font, px, at, col(style.textColor), text.c_str());
  // AddText paints without moving ImGui's cursor, so Dummy claims the space; the minimums give an
  // empty label a line too.
  ImGui::Dummy({std::max(size.x, 1.0f), std::max(size.y, px)});
}

}  // namespace tz::desktop
