#pragma once
#include <vector>

#include "engine/animator.h"
#include "engine/component.h"
#include "engine/field_codec.h"

namespace tz {

// A footstep sound each time the awaited foot comes down while the character moves,
// and one on landing. Reads the controller's parameters and the rig's foot bones. On
// ground that one of the character's SurfaceSteps names, the drawn slot sounds in that
// ground's clip.
class Footsteps : public Component {
 public:
  enum class Foot { LEFT = 0, RIGHT = 1 };
  static void describe(auto& b) {
    b.field("stepClips", &Footsteps::stepClips)
        .field("anim", &Footsteps::anim)
        .field("index", &Footsteps::index)
        .field("lFoot", &Footsteps::lFoot)
        .field("rFoot", &Footsteps::rFoot)
        .field("dist", &Footsteps::dist)
        .field("grounded", &Footsteps::grounded)
        .field("step", &Footsteps::step)
        .field("oldDist", &Footsteps::oldDist)
        .field("maxDist", &Footsteps::maxDist);
  }
  std::vector<const AudioClip*> stepClips;
  Animator* anim = nullptr;
  int index = 0;  // last clip played
  GameObject* lFoot = nullptr;
  GameObject* rFoot = nullptr;
  float dist = 0;
  int groundedBool = 0, coverBool = 0, aimBool = 0, crouchFloat = 0;
  bool grounded = false;
  Foot step = Foot::LEFT;
  float oldDist = 0, maxDist = 0;

  static constexpr float kMinSpeed = 1.6f;
  static constexpr float kVolume = 0.5f;
  static constexpr const char* kTooFewClips = "Footsteps: stepClips needs at least 3 clips";

  void create() override;
  void update() override;
  // The foot-height threshold for the controller's current stance.
  float threshold() const;

 private:
  void playFootStep();
  bool warned_ = false;
};

}  // namespace tz
