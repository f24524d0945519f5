#pragma once
#include <filesystem>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "platform/app.h"
#include "platform/audio.h"

struct Mix_Chunk;
typedef struct _Mix_Music Mix_Music;

namespace tz::desktop {

// SDL2_mixer decodes the clips and streams the music; the one-shots are mixed here, in
// float, after the music: each voice through its bus, then the master and a peak limiter,
// so a crowd of shots never clips. World-placed sounds are attenuated and panned from the
// listener. Two pauses: the game's (its sound setting) and the system's (window in the
// background); audio plays only when neither holds. The level's pause holds the music.
class DesktopAudio : public Audio {
 public:
  explicit DesktopAudio(App& app) : app_(app) {}
  ~DesktopAudio() override;
  // Opens the device; without one the game runs silent (said once in the log).
  void open();
  bool hasDevice() const { return open_; }
  void setAssetRoot(std::filesystem::path root) { root_ = std::move(root); }

  void playOneShot(const AudioClip& clip, float volume, Bus bus = Bus::Effects) override;
  void playAtPoint(const AudioClip& clip, glm::vec3 position, float volume, Bus bus = Bus::Effects) override;
  void setListener(glm::vec3 position) override { listener_ = position; }
  void setListenerRight(glm::vec3 right) { listenerRight_ = right; }
  void setPaused(bool paused) override;
  bool paused() const override { return gamePaused_; }
  void setSystemPaused(bool paused);
  bool systemPaused() const { return systemPaused_; }
  void setLevels(const MixLevels& levels) override;
  const MixLevels& levels() const override { return levels_; }
  int playCount(const AudioClip* clip) const override;
  void playMusic(const AudioClip* clip, float volume) override;
  const AudioClip* music() const override { return music_; }
  float musicVolume() const override { return musicVolume_; }
  void setMusicPaused(bool paused) override;
  bool musicPaused() const override { return musicPaused_; }

  static constexpr int kVoices = 32;
  static constexpr float kMinDistance = 1, kMaxDistance = 50;
  // The limiter's ceiling: −1 dBFS.
  static constexpr float kCeiling = 0.89f;
  // Linear rolloff between the two distances.
  static float distanceGain(float distance);

  // The mixing itself, on interleaved stereo floats that already hold the music: adds
  // the voices, applies the master and limits. Runs on the audio thread.
  struct Voice {
    const float* data = nullptr;  // interleaved stereo
    size_t frames = 0, at = 0;
    float left = 0, right = 0;  // volume × pan; the bus gain is applied as it mixes
    Bus bus = Bus::Effects;
  };
  class Mixer {
   public:
    void mix(float* stereo, size_t frames);
    void add(const Voice& v);
    void setLevels(const MixLevels& l);
    void setHeld(bool held);  // the voices stand still (paused), the music is the mixer's

   private:
    std::mutex m_;
    Voice voices_[kVoices];
    MixLevels levels_;
    bool held_ = false;
    float envelope_ = 1;  // the limiter's gain
  };

 private:
  Mix_Chunk* chunk(const AudioClip& clip);
  void play(Mix_Chunk* c, float volume, float left, float right, Bus bus);
  void applyPause();
  void applyMusicVolume();

  App& app_;
  bool open_ = false;
  bool gamePaused_ = false, systemPaused_ = false, mixerPaused_ = false, musicPaused_ = false;
  bool musicHeld_ = false;
  std::filesystem::path root_;
  glm::vec3 listener_{0}, listenerRight_{1, 0, 0};
  std::vector<Mix_Chunk*> loaded_;
  std::set<std::string> failed_;
  std::map<const AudioClip*, int> requests_;
  const AudioClip* music_ = nullptr;
  float musicVolume_ = 0;
  Mix_Music* playing_ = nullptr;
  MixLevels levels_;
  Mixer mixer_;
};

}  // namespace tz::desktop
