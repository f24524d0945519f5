#include "state/platform_settings.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

#include "engine/prefs.h"
#include "state/platform_keys.h"

namespace tz {

namespace {

namespace pk = platform_keys;
using K = SettingSpec::Kind;

constexpr std::array<std::string_view, 2> kOnOff{"OFF", "ON"};
constexpr std::array<std::string_view, 2> kWindowModes{"WINDOW", "FULLSCREEN"};
// Values and names pair by index, so both lists must keep the same length and order.
constexpr std::array<int, 3> kTouchValues{0, 1, 2};
constexpr std::array<std::string_view, 3> kTouchNames{"AUTO", "ON", "OFF"};
constexpr std::array<int, 5> kCapValues{0, 30, 60, 120, 144};
constexpr std::array<std::string_view, 5> kCapNames{"NONE", "30 FPS", "60 FPS", "120 FPS", "144 FPS"};

const std::array<SettingSpec, 13> kSpecs{{
    {pk::kMasterVolume.name, K::Percent, false, 1, 0, 1, 0.1f},
    {pk::kMusicVolume.name, K::Percent, false, 1, 0, 1, 0.1f},
    {pk::kEffectsVolume.name, K::Percent, false, 1, 0, 1, 0.1f},
    {pk::kLookSensitivity.name, K::Factor, false, 1, 0.2f, 3, 0.1f},
    {pk::kInvertY.name, K::Toggle, true, 0, 0, 1, 1, {}, kOnOff},
    {pk::kFieldOfView.name, K::Degrees, false, 60, 50, 90, 5},
    {pk::kFullscreen.name, K::Toggle, true, 0, 0, 1, 1, {}, kWindowModes},
    {pk::kVsync.name, K::Toggle, true, 1, 0, 1, 1, {}, kOnOff},
    {pk::kFrameCap.name, K::Choice, true, 0, 0, 144, 1, kCapValues, kCapNames},
    {pk::kShadows.name, K::Toggle, true, 1, 0, 1, 1, {}, kOnOff},
    {pk::kResolutionScale.name, K::Percent, false, 1, 0.5f, 1, 0.25f},
    {pk::kTouchControls.name, K::Choice, true, 0, 0, 2, 1, kTouchValues, kTouchNames},
    {pk::kWalkthrough.name, K::Toggle, true, 1, 0, 1, 1, {}, kOnOff},
}};

// The strict comparison keeps the earlier entry on a tie: 45 is 15 away from both 30 and 60 and
// yields 30. An empty list yields index 0, so callers check before indexing.
size_t choiceIndex(const SettingSpec& s, float v) {
  size_t best = 0;
  for (size_t i = 1; i < s.choices.size(); ++i)
    if (std::fabs(float(s.choices[i]) - v) < std::fabs(float(s.choices[best]) - v)) best = i;
  return best;
}

float clampTo(const SettingSpec& s, float v) {
  // Tested first because NaN compares false with everything, so neither the clamp nor the
  // nearest-value search could correct it.
  if (!std::isfinite(v)) return s.def;
  if (s.kind == K::Choice && !s.choices.empty()) return float(s.choices[choiceIndex(s, v)]);
  v = std::clamp(v, s.min, s.max);
  return s.isInt ? std::round(v) : v;
}

}  // namespace

std::span<const SettingSpec> settingSpecs() { return kSpecs; }

const SettingSpec* findSetting(std::string_view key) {
  for (auto& s : kSpecs)
    if (s.key == key) return &s;
  return nullptr;
}

float settingValue(const Prefs& p, const SettingSpec& s) {
  if (!p.hasKey(s.key)) return s.def;
  return clampTo(s, s.isInt ? float(p.getInt(s.key)) : p.getFloat(s.key));
}

// A key without a spec is read straight from the store, with no range applied.
float settingValue(const Prefs& p, Key<float> k) {
  const SettingSpec* s = findSetting(k.name);
  return s ? settingValue(p, *s) : p.get(k);
}

int settingValue(const Prefs& p, Key<int32_t> k) {
  const SettingSpec* s = findSetting(k.name);
  return s ? int(settingValue(p, *s)) : p.get(k);
}

void setSetting(Prefs& p, const SettingSpec& s, float v) {
  v = clampTo(s, v);
  if (s.isInt)
    p.setInt(s.key, int32_t(v));
  else
    p.setFloat(s.key, v);
}

void stepSetting(Prefs& p, const SettingSpec& s, int dir) {
  const float v = settingValue(p, s);
  const int d = dir > 0 ? 1 : -1;
  switch (s.kind) {
    case K::Toggle:
      setSetting(p, s, v > 0.5f ? 0 : 1);
      return;
    case K::Choice: {
      const size_t n = s.choices.size();
      if (n == 0) return;
      // Adding n before the cast keeps the sum non-negative: from index 0 of 5, a step down gives
      // (0 + 5 + 4) % 5 = 4, the last choice.
      const size_t i = (choiceIndex(s, v) + n + size_t(d + int(n))) % n;
      setSetting(p, s, float(s.choices[i]));
      return;
    }
    // A stored 63 degrees steps up to 70: 68 / 5 = 13.6 rounds to 14, times 5. setSetting then
    // clamps, so a step past either end stays there.
    default:
      // Rounded to the step so that repeated steps land on the shown values.
      setSetting(p, s, std::round((v + float(d) * s.step) / s.step) * s.step);
  }
}

std::string settingText(const SettingSpec& s, float v) {
  char buf[32];
  switch (s.kind) {
    case K::Percent:
      std::snprintf(buf, sizeof buf, "%d%%", int(std::lround(v * 100)));
      return buf;
    case K::Factor:
      std::snprintf(buf, sizeof buf, "%.1fx", double(v));
      return buf;
    case K::Degrees:
      // The two escaped bytes are the degree sign in UTF-8.
      std::snprintf(buf, sizeof buf, "%d\xC2\xB0", int(std::lround(v)));
      return buf;
    case K::Toggle: {
      size_t i = v > 0.5f ? 1 : 0;
      return i < s.names.size() ? std::string(s.names[i]) : std::to_string(i);
    }
    case K::Choice: {
      size_t i = choiceIndex(s, v);
      return i < s.names.size() ? std::string(s.names[i]) : std::to_string(int(v));
    }
  }
  return {};
}

void resetSettings(Prefs& p) {
  for (auto& s : kSpecs) setSetting(p, s, s.def);
}

InputKind hintDevice(const Prefs& p, const Input& in) {
  return p.has(pk::kTouchControls) && p.get(pk::kTouchControls) == 1 ? InputKind::Touch : in.lastUsed();
}

MixLevels mixLevels(const Prefs& p) {
  MixLevels l;
  l.master = settingValue(p, pk::kMasterVolume);
  const float effects = settingValue(p, pk::kEffectsVolume);
  l.bus[int(Bus::Music)] = settingValue(p, pk::kMusicVolume);
  l.bus[int(Bus::Effects)] = l.bus[int(Bus::Ambience)] = l.bus[int(Bus::Interface)] = effects;
  return l;
}

}  // namespace tz
