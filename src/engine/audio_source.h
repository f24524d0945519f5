#pragma once
#include <string>

#include "engine/component.h"
#include "engine/field_codec.h"
#include "platform/audio.h"

namespace tz {

// An audio source on an object: one-shots mixed over whatever it plays, on its bus
// ("effects" unless the scene data names another).
class AudioSource : public Component {
 public:
  static void describe(auto& b) {
    b.field("volume", &AudioSource::volume)
        .field("clip", &AudioSource::clip)
        .field("spatial", &AudioSource::spatial)
        .field("loop", &AudioSource::loop)
        .field("playOnAwake", &AudioSource::playOnAwake)
        .field("bus", &AudioSource::busName);
  }
  float volume = 1;
  const AudioClip* clip = nullptr;
  bool spatial = false;
  bool loop = false;  // a looping clip plays as repeated one-shots of the clip
  bool playOnAwake = false;
  std::string busName = "effects";
  void create() override;
  void playOneShot(const AudioClip* c, float volumeScale = 1.0f);
  void play() { playOneShot(clip, 1.0f); }
  Bus bus() const { return bus_; }

 private:
  Bus bus_ = Bus::Effects;
};

// Plays a clip once at a world position.
void playClipAtPoint(World& w, const AudioClip* c, vec3 position, float volume = 1.0f,
                     Bus bus = Bus::Effects);

}  // namespace tz
