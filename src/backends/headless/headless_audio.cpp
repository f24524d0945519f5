#include "backends/headless/headless_audio.h"

namespace tz {

void HeadlessAudio::playOneShot(const AudioClip& clip, float volume, Bus bus) {
  plays_.push_back({&clip, volume, false, {}, paused_, bus, volume * levels_.of(bus)});
}

void HeadlessAudio::playAtPoint(const AudioClip& clip, glm::vec3 position, float volume, Bus bus) {
  plays_.push_back({&clip, volume, true, position, paused_, bus, volume * levels_.of(bus)});
}

int HeadlessAudio::playCount(const AudioClip* clip) const {
  int n = 0;
  for (auto& p : plays_)
    if (p.clip == clip) ++n;
  return n;
}

}  // namespace tz
