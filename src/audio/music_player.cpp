#include "audio/music_player.h"

#include <algorithm>

#include "audio/mixer.h"
#include "engine/registry.h"
#include "engine/world.h"

namespace tz {

static Registrar<MusicPlayer> reg("MusicPlayer");

void MusicPlayer::create() {
  // The music volume setting is the mixer's music bus.
  world().system<Mixer>();
  world().audio().playMusic(music, std::clamp(volume, 0.0f, 1.0f));
}

}  // namespace tz
