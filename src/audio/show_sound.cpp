#include "audio/show_sound.h"

#include "engine/registry.h"
#include "engine/world.h"

namespace tz {

static Registrar<ShowSound> reg("ShowSound");

void ShowSound::update() {
  // Frame steps run only while the object is in view: a gap means it was hidden.
  const int64_t frame = world().frameNumber();
  if (frame != lastFrame_ + 1 && clip && world().services().audio)
    world().audio().playOneShot(*clip, volume, Bus::Interface);
  lastFrame_ = frame;
}

}  // namespace tz
