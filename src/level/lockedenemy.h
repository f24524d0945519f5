#pragma once
#include <vector>

#include "engine/component.h"

namespace tz {

// The target-lock toggle behind the level's two lock buttons; the "Lock" control (a key,
// a pad button) toggles it too, for a desktop whose cursor is captured in play.
class lockedenemy : public Component {
 public:
  static void describe(auto& b) {
    b.field("lockedd", &lockedenemy::locked)
        .op("targetedlocked", &lockedenemy::targetedLocked)
        .op("targetedUnlocked", &lockedenemy::targetedUnlocked);
  }
  // [0] shown while locked, [1] while unlocked.
  std::vector<GameObject*> locked;

  void create() override;
  void update() override;
  void targetedLocked();
  void targetedUnlocked();

 private:
  void show(size_t i, bool on);
  bool lockHeld_ = false;
};

}  // namespace tz
