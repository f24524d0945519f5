#pragma once
#include "engine/pref_key.h"

// Keys of the platform's own, beside the game's (state/keys.h): settings the phone game
// never had. A missing key means the default, so their readers test has() first.
namespace tz::platform_keys {

inline constexpr Key<float> kMusicVolume{"musicVolume"};          // 0..1, default 1
inline constexpr Key<float> kLookSensitivity{"lookSensitivity"};  // × the look input, default 1
inline constexpr Key<int32_t> kInvertY{"invertY"};                // 1: up looks down; default 0
inline constexpr Key<int32_t> kTouchControls{"touchControls"};    // 1: on-screen controls always; default 0

}  // namespace tz::platform_keys
