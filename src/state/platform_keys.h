#pragma once
#include "engine/pref_key.h"

// Keys of the platform's own, beside the game's (state/keys.h): settings the phone game
// never had. A missing key means the default, so their readers test has() first.
namespace tz::platform_keys {

inline constexpr Key<float> kMusicVolume{"musicVolume"};  // 0..1, default 1

}  // namespace tz::platform_keys
