#pragma once
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/app.h"
#include "platform/audio.h"

struct Mix_Chunk;
typedef struct _Mix_Music Mix_Music;

namespace tz::desktop {

// SDL2_mixer: one-shots on free channels, world-placed sounds attenuated and panned
// from the listener. Two pauses: the game's (its sound setting) and the system's
// (window in the background); audio plays only when neither holds.
class DesktopAudio : public Audio {
 public:
  explicit DesktopAudio(App& app) : app_(app) {}
  ~DesktopAudio() override;
  // Opens the device; without one the game runs silent (said once in the log).
  void open();
  bool hasDevice() const { return open_; }
  void setAssetRoot(std::filesystem::path root) { root_ = std::move(root); }

  void playOneShot(const AudioClip& clip, float volume) override;
  void playAtPoint(const AudioClip& clip, glm::vec3 position, float volume) override;
  void setListener(glm::vec3 position) override { listener_ = position; }
  void setListenerRight(glm::vec3 right) { listenerRight_ = right; }
  void setPaused(bool paused) override;
  bool paused() const override { return gamePaused_; }
  void setSystemPaused(bool paused);
  bool systemPaused() const { return systemPaused_; }
  int playCount(const AudioClip* clip) const override;
  void playMusic(const AudioClip* clip, float volume) override;
  const AudioClip* music() const override { return music_; }
  float musicVolume() const override { return musicVolume_; }

  static constexpr int kChannels = 32;
  static constexpr float kMinDistance = 1, kMaxDistance = 50;
  // Linear rolloff between the two distances.
  static float distanceGain(float distance);

 private:
  Mix_Chunk* chunk(const AudioClip& clip);
  void play(Mix_Chunk* c, float volume, int left, int right);
  void applyPause();

  App& app_;
  bool open_ = false;
  bool gamePaused_ = false, systemPaused_ = false, mixerPaused_ = false;
  std::filesystem::path root_;
  glm::vec3 listener_{0}, listenerRight_{1, 0, 0};
  std::vector<Mix_Chunk*> loaded_;
  std::set<std::string> failed_;
  std::map<const AudioClip*, int> requests_;
  const AudioClip* music_ = nullptr;
  float musicVolume_ = 0;
  Mix_Music* playing_ = nullptr;
};

}  // namespace tz::desktop
