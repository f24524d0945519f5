#pragma once
#include <vector>

#include "engine/world.h"

namespace tz::ai {

// How many enemies may fire at once: the others keep their aim up until one of them is
// done with a burst. One per world, made on first use; a limit of 0 lets every one fire.
class Engagement : public System {
 public:
  explicit Engagement(World&) { holders_.reserve(32); }
  static Engagement& of(World& w) { return w.system<Engagement>(); }

  void setLimit(int n) { limit_ = n < 0 ? 0 : n; }
  int limit() const { return limit_; }
  // True when `who` may fire now (it already may, or a place was free and is now its).
  bool take(const void* who);
  void release(const void* who);
  int firing() const { return int(holders_.size()); }

 private:
  int limit_ = 0;
  std::vector<const void*> holders_;
};

}  // namespace tz::ai
