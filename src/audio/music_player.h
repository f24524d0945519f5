#pragma once
#include "engine/component.h"

namespace tz {

class AudioClip;

// Plays its scene's music in a loop. The same piece in the next scene runs on without a
// restart; the store's music volume applies at once.
class MusicPlayer : public Component {
 public:
  static void describe(auto& b) {
    b.field("music", &MusicPlayer::music).field("volume", &MusicPlayer::volume);
  }
  const AudioClip* music = nullptr;
  float volume = 0.6f;

  void create() override;
  void update() override;

 private:
  float effectiveVolume();
  float applied_ = -1;
};

}  // namespace tz
