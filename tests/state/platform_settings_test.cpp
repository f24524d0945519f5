#include "state/platform_settings.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>

#include "engine/prefs.h"
#include "state/platform_keys.h"

namespace tz {
namespace {

namespace pk = platform_keys;

// Looks up a spec that must exist. The expectation names the key when a table entry is misspelled.
const SettingSpec& setting(std::string_view key) {
  const SettingSpec* s = findSetting(key);
  EXPECT_NE(s, nullptr) << key;
  return *s;
}

// The step rule depends on the setting. For a range, 88 + 5 = 93 degrees stops at 90; a switch
// flips; a list wraps, so a frame cap of 0 steps back to 144.
TEST(PlatformSettings, StepsClampFlipAndCycle) {
  struct Case {
    std::string_view key;
    float stored;  // NAN: missing
    int dir;
    float want;
  } cases[] = {
      {"musicVolume", NAN, -1, 0.9f},
      {"musicVolume", 0.05f, -1, 0},
      {"masterVolume", 1, +1, 1},
      {"fieldOfView", 88, +1, 90},
      {"resolutionScale", 0.5f, -1, 0.5f},
      {"lookSensitivity", 1, +1, 1.1f},
      {"invertY", NAN, +1, 1},
      {"invertY", 1, -1, 0},
      {"frameCap", 0, -1, 144},
      {"frameCap", 144, +1, 0},
      {"touchControls", 2, +1, 0},
      {"vsync", NAN, +1, 0},
  };
  for (const Case& c : cases) {
    // A new store for each case, so a value left by one case can't stand in for a missing one in
    // the next.
    Prefs p;
    const SettingSpec& s = setting(c.key);
    // NAN equals nothing, itself included, so only isnan can pick out the cases that must start
    // from the default.
    if (!std::isnan(c.stored)) setSetting(p, s, c.stored);
    stepSetting(p, s, c.dir);
    // Stored in the key's own kind, where other readers look for it.
    if (s.isInt)
      EXPECT_EQ(p.getInt(c.key), int(c.want)) << c.key << " from " << c.stored << " dir " << c.dir;
    else
      EXPECT_NEAR(p.getFloat(c.key), c.want, 1e-5) << c.key << " from " << c.stored << " dir " << c.dir;
  }
}

TEST(PlatformSettings, MissingOrDamagedValuesReadAsDefaultsOrInRange) {
  Prefs p;
  EXPECT_EQ(settingValue(p, pk::kFieldOfView), 60);
  EXPECT_EQ(settingValue(p, pk::kVsync), 1);
  p.set(pk::kMusicVolume, 7.0f);
  p.set(pk::kMasterVolume, NAN);
  p.set(pk::kFrameCap, 61);
  EXPECT_EQ(settingValue(p, pk::kMusicVolume), 1);
  EXPECT_EQ(settingValue(p, pk::kMasterVolume), 1);
  EXPECT_EQ(settingValue(p, pk::kFrameCap), 60) << "the nearest listed cap";
  p.set(pk::kMasterVolume, 0.5f);
  p.set(pk::kEffectsVolume, 0.4f);
  const MixLevels l = mixLevels(p);
  EXPECT_FLOAT_EQ(l.of(Bus::Effects), 0.2f);
  EXPECT_FLOAT_EQ(l.of(Bus::Ambience), 0.2f);
  EXPECT_FLOAT_EQ(l.of(Bus::Interface), 0.2f);
  EXPECT_FLOAT_EQ(l.of(Bus::Music), 0.5f);
}

TEST(PlatformSettings, TextsShowWhatTheRowsMean) {
  EXPECT_EQ(settingText(setting("musicVolume"), 0.8f), "80%");
  EXPECT_EQ(settingText(setting("lookSensitivity"), 1.5f), "1.5x");
  // The two bytes are the degree sign in UTF-8.
  EXPECT_EQ(settingText(setting("fieldOfView"), 65), "65\xC2\xB0");
  EXPECT_EQ(settingText(setting("fullscreen"), 1), "FULLSCREEN");
  EXPECT_EQ(settingText(setting("touchControls"), 0), "AUTO");
  EXPECT_EQ(settingText(setting("frameCap"), 0), "NONE");
}

TEST(PlatformSettings, ValuesAndTheResetSurviveARestart) {
  namespace fs = std::filesystem;
  // The process id keeps test runs at the same time out of each other's folder.
  const fs::path dir = fs::temp_directory_path() / ("tz-settings-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  const fs::path file = dir / "prefs.json";
  {
    Prefs p(file, {});
    // One step down from the defaults changes the values checked below: field of view goes from 60
    // to 55, and touch controls wrap from 0 to 2.
    for (auto& s : settingSpecs()) stepSetting(p, s, -1);
    ASSERT_TRUE(p.save());
  }
  {
    // A new Prefs on the same file plays the restart: it can know only what was saved.
    Prefs p(file, {});
    EXPECT_NEAR(settingValue(p, pk::kMusicVolume), 0.9f, 1e-6);
    EXPECT_EQ(settingValue(p, pk::kFieldOfView), 55);
    EXPECT_EQ(settingValue(p, pk::kFullscreen), 1);
    EXPECT_EQ(settingValue(p, pk::kTouchControls), 2);
    resetSettings(p);
    ASSERT_TRUE(p.save());
  }
  {
    Prefs p(file, {});
    for (auto& s : settingSpecs()) {
      EXPECT_TRUE(p.hasKey(s.key)) << s.key << ": a reset is stored, not left to missing keys";
      EXPECT_EQ(settingValue(p, s), s.def) << s.key;
    }
  }
  fs::remove_all(dir);
}

}  // namespace
}  // namespace tz
