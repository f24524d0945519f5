#pragma once
#include <glm/vec3.hpp>
#include <string>

namespace tz {

class AudioClip;

// The audio device. One-shots on a source or placed in the world; a global pause.
class Audio {
 public:
  virtual ~Audio() = default;
  // volume is already source volume × scale; position set means a world-placed sound.
  virtual void playOneShot(const AudioClip& clip, float volume) = 0;
  virtual void playAtPoint(const AudioClip& clip, glm::vec3 position, float volume) = 0;
  virtual void setListener(glm::vec3 position) = 0;
  virtual void setPaused(bool paused) = 0;
  virtual bool paused() const = 0;
  // Play requests of this clip since the start (the runner's "expect played").
  virtual int playCount(const AudioClip* clip) const = 0;
  // Background music: one looped piece at a time; null stops it. Asking for the piece
  // that is already playing only sets its volume, so it runs on across scene loads.
  // Paused with everything else.
  virtual void playMusic(const AudioClip* clip, float volume) = 0;
  virtual const AudioClip* music() const = 0;
  virtual float musicVolume() const = 0;
};

}  // namespace tz
