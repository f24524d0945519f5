#include "audio/mixer.h"

#include <algorithm>
#include <iterator>

#include "engine/prefs.h"
#include "state/platform_settings.h"

namespace tz {

void Mixer::apply() {
  if (!w_.services().audio || !w_.services().prefs) return;
  Audio& a = w_.audio();
  const MixLevels l = mixLevels(w_.prefs());
  const MixLevels& now = a.levels();
  if (l.master != now.master || !std::equal(std::begin(l.bus), std::end(l.bus), std::begin(now.bus)))
    a.setLevels(l);
  // Only the level's pause button stops the clock.
  const bool hold = w_.clock().timeScale() == 0;
  if (hold != a.musicPaused()) a.setMusicPaused(hold);
}

}  // namespace tz
