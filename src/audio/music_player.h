#pragma once
#include "engine/component.h"

namespace tz {

class AudioClip;

// Plays its scene's music in a loop on the music bus. The same piece in the next scene
// runs on without a restart.
class MusicPlayer : public Component {
 public:
  static void describe(auto& b) {
    b.field("music", &MusicPlayer::music).field("volume", &MusicPlayer::volume);
  }
  const AudioClip* music = nullptr;
  float volume = 0.6f;

  void create() override;
};

}  // namespace tz
