#pragma once
// A turn given in Euler degrees, converted again only when the degrees change: a figure
// at rest or fallen asks for the same limb turns frame after frame.
#include <cmath>

#include "engine/math.h"

namespace tz {

class EulerCache {
 public:
  const quat& operator()(vec3 degrees) {
    // NaN never compares equal, so the first call always converts.
    if (degrees != in_) {
      in_ = degrees;
      out_ = quatFromEuler(degrees);
    }
    return out_;
  }

 private:
  vec3 in_{NAN};
  quat out_{1, 0, 0, 0};
};

}  // namespace tz
