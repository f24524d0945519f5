#include "audio/bgsoundscript.h"

#include "audio/mixer.h"
#include "engine/registry.h"
#include "engine/world.h"

namespace tz {

static Registrar<Bgsoundscript> regService("Bgsoundscript");
static Registrar<Bgsoundscripttt> regRepeat("Bgsoundscripttt");
static Registrar<bgaudionew> regNew("bgaudionew");

RunStatic<Bgsoundscript*> Bgsoundscript::instance{nullptr};

void Bgsoundscript::create() {
  if (instance && instance != this) {
    world().destroy(&gameObject());
    return;
  }
  instance = this;
  world().system<Mixer>();
  gameObject().dontDestroyOnLoad();
  audioSource = gameObject().getComponent<AudioSource>();
}

void Bgsoundscript::onDestroy() {
  // Only at the end of a run (the service survives loads); never leave a dangling instance.
  if (instance == this) instance = nullptr;
}

void Bgsoundscript::play(const AudioClip* clip) {
  // The volume settings are the mixer's: its source is on the interface bus.
  if (audioSource && clip) audioSource->playOneShot(clip, 1.0f);
}

void Bgsoundscripttt::create() {
  world().system<Mixer>();
  audioSource = gameObject().getComponent<AudioSource>();
  invoke("clicksoundplay", 5);
}

void Bgsoundscripttt::clickSoundPlay() {
  if (audioSource && impactBg) audioSource->playOneShot(impactBg, 1.0f);
  invoke("clicksoundplay", 20);
}

}  // namespace tz
