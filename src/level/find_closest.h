#pragma once
#include "engine/component.h"

namespace tz {

// Measures the way to every enemy each frame and keeps nothing.
class FindClosest : public Component {
 public:
  static void describe(auto&) {}
  void update() override;
};

}  // namespace tz
