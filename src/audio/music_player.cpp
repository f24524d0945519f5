/*
 * Starts the scene's music on creation, then compares the effective volume each update and
 * reapplies it on a change.
 */
#include "audio/music_player.h"

#include <algorithm>

#include "engine/prefs.h"
#include "engine/registry.h"
#include "engine/world.h"
#include "state/platform_keys.h"

namespace tz {

static Registrar<MusicPlayer> reg("MusicPlayer");

float MusicPlayer::effectiveVolume() {
  const Prefs& p = world().prefs();
  // Without a stored setting the factor is 1, so volume 0.6 stays 0.6; a setting of 0.5 gives 0.3.
  const float setting = p.has(platform_keys::kMusicVolume) ? p.get(platform_keys::kMusicVolume) : 1.0f;
  return std::clamp(volume * setting, 0.0f, 1.0f);
}

void MusicPlayer::create() {
  applied_ = effectiveVolume();
  world().audio().playMusic(music, applied_);
}

void MusicPlayer::update() {
  // A volume change from the settings is heard in the same frame.
  if (float v = effectiveVolume(); v != applied_ && world().audio().music() == music) {
    applied_ = v;
    world().audio().playMusic(music, v);
  }
}

}  // namespace tz
