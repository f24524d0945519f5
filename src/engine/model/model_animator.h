#pragma once
#include <memory>
#include <string>
#include <vector>

#include "engine/component.h"
#include "engine/model/pose.h"

namespace tz {

class Animator;

// Plays the clips of the model that its object's MeshRenderer shows, from the object's
// animation controller's parameters: idle, walk
// and run blended by speed; crouch and cover over them; the upper body aims, fires,
// reloads and flinches; death plays once and holds. Gives the skinning palette the
// renderer draws with, and moves the controller's foot (and hand, head) bones onto the
// posed skeleton so that footsteps and weapons keep reading them.
//
// Parameters read: velocity, "Aim", "Crouch", "Cover", "isDead" (booleans), "Shoot",
// "Reload", "Hit" (triggers, consumed).
class ModelAnimator : public Component {
 public:
  static void describe(auto& b) {
    b.field("walkSpeed", &ModelAnimator::walkSpeed)
        .field("driveBones", &ModelAnimator::driveBones)
        .field("runSpeed", &ModelAnimator::runSpeed)
        .field("blendRate", &ModelAnimator::blendRate);
  }
  float walkSpeed = 1.6f;  // m/s at which the walk clip plays at its own pace
  float runSpeed = 4.5f;
  float blendRate = 10;  // per second; higher blends faster
  // Off where another component already places the controller's bones (the procedural
  // rig under a character's model): the pose is then only worked out when drawn.
  bool driveBones = true;

  void create() override;
  void lateUpdate() override;

  const Model* loaded() const { return model_.get(); }
  // This frame's skinning palette, worked out on first use in the frame.
  const std::vector<glm::mat4>& palette();
  // Model-space matrix of a node of the posed skeleton (identity when unknown).
  glm::mat4 nodeMatrix(const std::string& node);
  // Current weight of a clip's layer, for tests and tools.
  float weight(const std::string& clip) const;

 private:
  struct Layer {
    const ModelClip* clip = nullptr;
    float time = 0, weight = 0;
  };
  void advance(float dt);  // weights and clip times
  // The blend shares of the last frame time and rate (see advance).
  float sharesDt_ = -1, sharesRate_ = 0, share_ = 0, slowShare_ = 0, aimShare_ = 0, fastShare_ = 0;
  void evaluate();  // the pose, its node matrices and palette
  void placeBones();

  std::shared_ptr<const Model> model_;
  Animator* anim_ = nullptr;
  Layer idle_, walk_, run_, crouch_, cover_, aim_, fire_, reload_, hit_, death_;
  std::vector<bool> upper_;                         // nodes of the upper body (spine and above)
  std::vector<int> order_;                          // parents first
  std::vector<std::pair<GameObject*, int>> bones_;  // the controller's bone objects and their nodes
  Pose rest_, pose_, scratch_;
  std::vector<glm::mat4> nodes_, palette_;
  int skin_ = -1;
  int64_t evaluatedFrame_ = -1;
};

}  // namespace tz
