#pragma once
#include <map>
#include <string>
#include <vector>

#include "platform/audio.h"

namespace tz {

// No device: records every play request (also while paused) for the runner, with the
// gain it would have been heard at.
class HeadlessAudio : public Audio {
 public:
  struct Play {
    const AudioClip* clip;
    float volume;
    bool placed;
    glm::vec3 position;
    bool whilePaused;
    Bus bus;
    float heard;  // volume × its bus × master when it was asked for
  };
  // Room for a long fight's plays up front, so the log does not allocate in the frame.
  HeadlessAudio() { plays_.reserve(8192); }
  void playOneShot(const AudioClip& clip, float volume, Bus bus = Bus::Effects) override;
  void playAtPoint(const AudioClip& clip, glm::vec3 position, float volume, Bus bus = Bus::Effects) override;
  void setListener(glm::vec3) override {}
  void setPaused(bool p) override { paused_ = p; }
  bool paused() const override { return paused_; }
  void setLevels(const MixLevels& l) override { levels_ = l; }
  const MixLevels& levels() const override { return levels_; }
  int playCount(const AudioClip* clip) const override;
  const std::vector<Play>& plays() const { return plays_; }
  void playMusic(const AudioClip* clip, float volume) override {
    music_ = clip;
    musicVolume_ = clip ? volume : 0;
  }
  const AudioClip* music() const override { return music_; }
  float musicVolume() const override { return musicVolume_; }
  // What the music would be heard at now: silent while any pause holds.
  float musicHeard() const { return paused_ || musicPaused_ ? 0 : musicVolume_ * levels_.of(Bus::Music); }
  void setMusicPaused(bool p) override { musicPaused_ = p; }
  bool musicPaused() const override { return musicPaused_; }

 private:
  bool paused_ = false, musicPaused_ = false;
  MixLevels levels_;
  const AudioClip* music_ = nullptr;
  float musicVolume_ = 0;
  std::vector<Play> plays_;
};

}  // namespace tz
