#pragma once
#include <string>
#include <vector>

#include "engine/component.h"
#include "engine/field_codec.h"

namespace tz {

// What a character's steps sound like on one kind of ground. The ground is named by the
// tag of the object whose collider the character stands on; slot k of stepClips stands in
// for slot k of the character's Footsteps clips. A character carries one of these per
// surface; ground without one keeps the plain footsteps.
class SurfaceSteps : public Component {
 public:
  static void describe(auto& b) {
    b.field("surfaceTag", &SurfaceSteps::surfaceTag).field("stepClips", &SurfaceSteps::stepClips);
  }
  std::string surfaceTag;
  std::vector<const AudioClip*> stepClips;

  // How far below the character's origin the ground is looked for.
  static constexpr float kProbeDepth = 0.5f;

  // The clip for step slot `slot` on the ground under `character`, or null when the
  // character has no set for that ground (or the set has no such slot).
  static const AudioClip* under(GameObject& character, size_t slot);
};

}  // namespace tz
