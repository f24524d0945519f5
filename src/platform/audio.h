#pragma once
#include <cstdint>
#include <glm/vec3.hpp>
#include <string>
#include <string_view>

namespace tz {

class AudioClip;

// The mixer's buses; each sound goes to one, and every bus sits under the master.
enum class Bus : uint8_t { Effects, Music, Ambience, Interface };
inline constexpr int kBusCount = 4;
// "effects", "music", "ambience", "interface" as scene data spells them; false when unknown.
inline bool busFromName(std::string_view name, Bus& out) {
  constexpr std::string_view kNames[kBusCount] = {"effects", "music", "ambience", "interface"};
  for (int i = 0; i < kBusCount; ++i)
    if (name == kNames[i]) {
      out = Bus(i);
      return true;
    }
  return false;
}

// The gains the mixer applies while it mixes, so a change reaches sounds already playing.
struct MixLevels {
  float master = 1;
  float bus[kBusCount] = {1, 1, 1, 1};
  float of(Bus b) const { return master * bus[int(b)]; }
};

// The audio device. One-shots on a source or placed in the world; a global pause.
class Audio {
 public:
  virtual ~Audio() = default;
  // volume is already source volume × scale; position set means a world-placed sound.
  virtual void playOneShot(const AudioClip& clip, float volume, Bus bus = Bus::Effects) = 0;
  virtual void playAtPoint(const AudioClip& clip, glm::vec3 position, float volume,
                           Bus bus = Bus::Effects) = 0;
  virtual void setListener(glm::vec3 position) = 0;
  virtual void setPaused(bool paused) = 0;
  virtual bool paused() const = 0;
  virtual void setLevels(const MixLevels& levels) = 0;
  virtual const MixLevels& levels() const = 0;
  // Play requests of this clip since the start (the runner's "expect played").
  virtual int playCount(const AudioClip* clip) const = 0;
  // Background music on the music bus: one looped piece at a time; null stops it. Asking
  // for the piece that is already playing only sets its volume, so it runs on across
  // scene loads. Paused with everything else, and on its own with the level's pause.
  virtual void playMusic(const AudioClip* clip, float volume) = 0;
  virtual const AudioClip* music() const = 0;
  virtual float musicVolume() const = 0;
  virtual void setMusicPaused(bool paused) = 0;
  virtual bool musicPaused() const = 0;
};

}  // namespace tz
