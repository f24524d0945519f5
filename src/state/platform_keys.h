#pragma once
#include "engine/pref_key.h"

// Keys of the platform's own, beside the game's (state/keys.h): settings the phone game
// never had. A missing key means the default, so their readers test has() first
// (state/platform_settings.h reads them with their defaults). docs/settings.md lists them.
namespace tz::platform_keys {

// Sound. The game's own "Sound" (2 off, 3 on) stays the mute switch.
inline constexpr Key<float> kMasterVolume{"masterVolume"};    // 0..1, default 1
inline constexpr Key<float> kMusicVolume{"musicVolume"};      // 0..1, default 1
inline constexpr Key<float> kEffectsVolume{"effectsVolume"};  // 0..1, default 1

// Controls.
inline constexpr Key<float> kLookSensitivity{"lookSensitivity"};  // × look speed, 0.2..3, default 1
inline constexpr Key<int32_t> kInvertY{"invertY"};                // 0 or 1, default 0
inline constexpr Key<int32_t> kTouchControls{"touchControls"};    // 0 auto, 1 on, 2 off

// View and window.
inline constexpr Key<float> kFieldOfView{"fieldOfView"};          // degrees, 50..90, default 60
inline constexpr Key<int32_t> kFullscreen{"fullscreen"};          // 0 window, 1 fullscreen
inline constexpr Key<int32_t> kVsync{"vsync"};                    // 0 or 1, default 1
inline constexpr Key<int32_t> kFrameCap{"frameCap"};              // frames a second without vsync, 0 none
inline constexpr Key<int32_t> kShadows{"shadows"};                // 0 or 1, default 1
inline constexpr Key<float> kResolutionScale{"resolutionScale"};  // 3D resolution, 0.5..1, default 1
inline constexpr Key<int32_t> kWindowWidth{"windowWidth"};        // last window size, 0 none
inline constexpr Key<int32_t> kWindowHeight{"windowHeight"};

// The last name the player sent to the leaderboard: the name field starts with it.
inline constexpr Key<std::string> kLeaderboardName{"leaderboardName"};

// The walkthrough of level 1: 1 shows it (a first play, or switched on again in
// SETTINGS), 0 after the first win.
inline constexpr Key<int32_t> kWalkthrough{"walkthrough"};  // 0 or 1, default 1

// The first-run card was shown.
inline constexpr Key<int32_t> kFirstRunSeen{"firstRunSeen"};  // 0 or 1

}  // namespace tz::platform_keys
