/*
 * Declares the components behind the game's sound effects. Game code reaches the service through
 * Instance(), and its parameterless play methods each pass one clip to a shared private play().
 * The describe functions publish fields and operations by name, which is how a script's call and
 * played lines can address them.
 */
#pragma once
#include "engine/audio_source.h"
#include "engine/component.h"
#include "engine/run_static.h"

namespace tz {

// The sound service: one per run, kept across scene loads; later copies remove themselves.
class Bgsoundscript : public Component {
 public:
  static void describe(auto& b) {
    b.field("impact", &Bgsoundscript::impact)
        .field("completedsound", &Bgsoundscript::completedsound)
        .field("failedsound", &Bgsoundscript::failedsound)
        .field("collisionsoundknife", &Bgsoundscript::collisionsoundknife)
        .field("collisionsoundfruits", &Bgsoundscript::collisionsoundfruits)
        .field("explusionsound", &Bgsoundscript::explusionsound)
        .op("clicksoundplay", &Bgsoundscript::clicksoundplay)
        .op("completedsoundplayed", &Bgsoundscript::completedsoundplayed)
        .op("failedsoundplayed", &Bgsoundscript::failedsoundplayed)
        .op("collisionsoundknifeplay", &Bgsoundscript::collisionsoundknifeplay)
        .op("collisionsoundfruitsplay", &Bgsoundscript::collisionsoundfruitsplay)
        .op("explusionsoundplay", &Bgsoundscript::explusionsoundplay);
  }
  // The clips are not owned here. One left null makes its play method do nothing.
  const AudioClip* impact = nullptr;
  const AudioClip* completedsound = nullptr;
  const AudioClip* failedsound = nullptr;
  const AudioClip* collisionsoundknife = nullptr;
  const AudioClip* collisionsoundfruits = nullptr;
  const AudioClip* explusionsound = nullptr;

  // The run's sound service, or null before the first one was created.
  static Bgsoundscript* Instance() { return instance; }
  // Set by the first create() and cleared when that same object is destroyed, so callers must
  // expect null outside that span.
  static RunStatic<Bgsoundscript*> instance;

  void create() override;
  void onDestroy() override;
  void clicksoundplay() { play(impact); }
  void completedsoundplayed() { play(completedsound); }
  void failedsoundplayed() { play(failedsound); }
  void collisionsoundknifeplay() { play(collisionsoundknife); }
  void collisionsoundfruitsplay() { play(collisionsoundfruits); }
  void explusionsoundplay() { play(explusionsound); }

 private:
  void play(const AudioClip* clip);
  // Looked up in create(). It stays null when the object has no AudioSource, and play() then does
  // nothing.
  AudioSource* audioSource = nullptr;
};

// Repeats one clip: 5 game seconds after creation, then every 20.
class Bgsoundscripttt : public Component {
 public:
  static void describe(auto& b) {
    b.field("impactbg", &Bgsoundscripttt::impactbg).op("clicksoundplay", &Bgsoundscripttt::clicksoundplay);
  }
  const AudioClip* impactbg = nullptr;
  void create() override;
  // Plays and then schedules itself again, so calling it from outside starts a further chain of
  // repeats.
  void clicksoundplay();

 private:
  AudioSource* audioSource = nullptr;
};

// Adds no data or behaviour of its own; it exists as a type that can be registered by name.
class bgaudionew : public Component {
 public:
  static void describe(auto&) {}
};

}  // namespace tz
