#pragma once
#include <span>
#include <string>
#include <string_view>

#include "engine/pref_key.h"
#include "platform/audio.h"
#include "platform/input.h"

namespace tz {

class Prefs;

// The player's settings of state/platform_keys.h with their defaults, ranges and shown
// texts: the settings panel steps them, everything else reads them through here so a
// missing key means the same default everywhere.
struct SettingSpec {
  enum class Kind { Percent, Factor, Degrees, Toggle, Choice };
  std::string_view key;
  Kind kind;
  bool isInt;  // stored as an integer (toggles, choices) or a float
  float def, min, max, step;
  std::span<const int> choices = {};             // Choice: the values in stepping order
  std::span<const std::string_view> names = {};  // Choice and Toggle: shown per value index
};

std::span<const SettingSpec> settingSpecs();
const SettingSpec* findSetting(std::string_view key);

// The stored value within its range, or the default when the key is missing.
float settingValue(const Prefs& p, const SettingSpec& s);
float settingValue(const Prefs& p, Key<float> k);
int settingValue(const Prefs& p, Key<int32_t> k);
// Stores v, clamped to the range (choices: the nearest listed value).
void setSetting(Prefs& p, const SettingSpec& s, float v);
// One step up (dir > 0) or down; toggles flip, choices cycle.
void stepSetting(Prefs& p, const SettingSpec& s, int dir);
std::string settingText(const SettingSpec& s, float v);
// Every setting back to its default (stored, so a restart keeps the reset).
void resetSettings(Prefs& p);

// The device kind hints name: touch while the on-screen controls are switched on for
// good, else the one the player last used.
InputKind hintDevice(const Prefs& p, const Input& in);

// What the mixer applies: the master over the buses; ambience and the interface follow
// the effects volume.
MixLevels mixLevels(const Prefs& p);

}  // namespace tz
