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
        .field("completedsound", &Bgsoundscript::completedSound)
        .field("failedsound", &Bgsoundscript::failedSound)
        .field("collisionsoundknife", &Bgsoundscript::collisionSoundKnife)
        .field("collisionsoundfruits", &Bgsoundscript::collisionSoundFruits)
        .field("explusionsound", &Bgsoundscript::explosionSound)
        .op("clicksoundplay", &Bgsoundscript::clickSoundPlay)
        .op("completedsoundplayed", &Bgsoundscript::completedSoundPlayed)
        .op("failedsoundplayed", &Bgsoundscript::failedSoundPlayed)
        .op("collisionsoundknifeplay", &Bgsoundscript::collisionSoundKnifePlay)
        .op("collisionsoundfruitsplay", &Bgsoundscript::collisionSoundFruitsPlay)
        .op("explusionsoundplay", &Bgsoundscript::explosionSoundPlay);
  }
  const AudioClip* impact = nullptr;
  const AudioClip* completedSound = nullptr;
  const AudioClip* failedSound = nullptr;
  const AudioClip* collisionSoundKnife = nullptr;
  const AudioClip* collisionSoundFruits = nullptr;
  const AudioClip* explosionSound = nullptr;

  // The run's sound service, or null before the first one was created.
  static Bgsoundscript* Instance() { return instance; }
  // Set by the first create() and cleared when that same object is destroyed, so callers must
  // expect null outside that span.
  static RunStatic<Bgsoundscript*> instance;

  void create() override;
  void onDestroy() override;
  void clickSoundPlay() { play(impact); }
  void completedSoundPlayed() { play(completedSound); }
  void failedSoundPlayed() { play(failedSound); }
  void collisionSoundKnifePlay() { play(collisionSoundKnife); }
  void collisionSoundFruitsPlay() { play(collisionSoundFruits); }
  void explosionSoundPlay() { play(explosionSound); }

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
    b.field("impactbg", &Bgsoundscripttt::impactBg).op("clicksoundplay", &Bgsoundscripttt::clickSoundPlay);
  }
  const AudioClip* impactBg = nullptr;
  void create() override;
  void clickSoundPlay();

 private:
  AudioSource* audioSource = nullptr;
};

// Adds no data or behaviour of its own; it exists as a type that can be registered by name.
class bgaudionew : public Component {
 public:
  static void describe(auto&) {}
};

}  // namespace tz
