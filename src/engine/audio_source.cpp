#include "engine/audio_source.h"

#include "engine/registry.h"
#include "engine/world.h"

namespace tz {

static Registrar<AudioSource> reg("AudioSource");

void AudioSource::create() {
  if (!busFromName(busName, bus_))
    world().app().warn("AudioSource: no bus \"" + busName + "\", using effects");
  if (playOnAwake) play();
}

void AudioSource::playOneShot(const AudioClip* c, float volumeScale) {
  if (!c || !world().services().audio) return;
  if (spatial)
    world().audio().playAtPoint(*c, gameObject().position(), volume * volumeScale, bus_);
  else
    world().audio().playOneShot(*c, volume * volumeScale, bus_);
}

void playClipAtPoint(World& w, const AudioClip* c, vec3 position, float volume, Bus bus) {
  if (!c || !w.services().audio) return;
  w.audio().playAtPoint(*c, position, volume, bus);
}

}  // namespace tz
