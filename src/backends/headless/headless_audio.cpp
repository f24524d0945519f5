/*
 * Appends each play request to a log with the pause state of that moment; playCount scans the log,
 * matching clips by address, not content.
 */
#include "backends/headless/headless_audio.h"

namespace tz {

void HeadlessAudio::playOneShot(const AudioClip& clip, float volume) {
  plays_.push_back({&clip, volume, false, {}, paused_});
}

void HeadlessAudio::playAtPoint(const AudioClip& clip, glm::vec3 position, float volume) {
  plays_.push_back({&clip, volume, true, position, paused_});
}

int HeadlessAudio::playCount(const AudioClip* clip) const {
  int n = 0;
  for (auto& p : plays_)
    if (p.clip == clip) ++n;
  return n;
}

}  // namespace tz
