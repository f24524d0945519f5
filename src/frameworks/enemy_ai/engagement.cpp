#include "frameworks/enemy_ai/engagement.h"

#include <algorithm>

namespace tz::ai {

bool Engagement::take(const void* who) {
  if (std::find(holders_.begin(), holders_.end(), who) != holders_.end()) return true;
  if (limit_ > 0 && int(holders_.size()) >= limit_) return false;
  holders_.push_back(who);
  return true;
}

void Engagement::release(const void* who) { std::erase(holders_, who); }

}  // namespace tz::ai
