#pragma once
#include "engine/component.h"
#include "engine/euler_cache.h"
#include "engine/math.h"

namespace tz {

class Animator;

// Procedural motion of the game's humanoid figures, driven by their animation
// controller: breathing at rest, a walk and run cycle whose feet rise and come down,
// the aim pose, a crouch, a flinch on "Hit", and the fall when "isDead" turns true.
// The figure is a "Rig" child holding the body parts as child objects. In a world of
// many figures, those far from the camera are posed every other frame.
class CharacterAnimation : public Component {
 public:
  static void describe(auto& b) {
    b.field("rig", &CharacterAnimation::rig)
        .field("body", &CharacterAnimation::body)
        .field("head", &CharacterAnimation::head)
        .field("leftArm", &CharacterAnimation::leftArm)
        .field("rightArm", &CharacterAnimation::rightArm)
        .field("leftLeg", &CharacterAnimation::leftLeg)
        .field("rightLeg", &CharacterAnimation::rightLeg)
        .field("leftFoot", &CharacterAnimation::leftFoot)
        .field("rightFoot", &CharacterAnimation::rightFoot)
        .field("strideLength", &CharacterAnimation::strideLength)
        .field("stepHeight", &CharacterAnimation::stepHeight)
        .field("fallTime", &CharacterAnimation::fallTime)
        .field("groundCheck", &CharacterAnimation::groundCheck);
  }
  GameObject* rig = nullptr;
  GameObject* body = nullptr;
  GameObject* head = nullptr;
  GameObject* leftArm = nullptr;
  GameObject* rightArm = nullptr;
  GameObject* leftLeg = nullptr;
  GameObject* rightLeg = nullptr;
  GameObject* leftFoot = nullptr;
  GameObject* rightFoot = nullptr;
  float strideLength = 1.4f;  // metres per full cycle at walking pace
  float stepHeight = 0.16f;
  float fallTime = 0.7f;
  bool groundCheck = false;  // sets "Grounded" from a short ray down

  void create() override;
  void lateUpdate() override;
  void onDestroy() override;

  float phase() const { return phase_; }
  float deathProgress() const { return death_; }

  // Rest heights and places of the parts, in the rig's space.
  static constexpr float kFootY = 0.06f, kHipY = 0.95f, kShoulderY = 1.48f;
  static constexpr float kFootX = 0.14f, kShoulderX = 0.34f;

 private:
  void pose(float dt);
  bool restsThisFrame();
  Animator* anim_ = nullptr;
  int turn_ = -1;      // which frames of two it may rest in; -1 before its creation step
  float unposed_ = 0;  // game time since the last pose
  float phase_ = 0;
  float idle_ = 0;
  float move_ = 0;  // 0 still .. 1 running, smoothed
  float aim_ = 0;
  float crouch_ = 0;
  float flinch_ = 0;
  float recoil_ = 0;
  float death_ = 0;
  float sharesDt_ = -1, moveShare_ = 0, aimShare_ = 0, crouchShare_ = 0;
  vec3 bodyRest_{0, 1.25f, 0}, headRest_{0, 1.75f, 0};
  // Limb turns: the two legs first (by side), then these.
  enum { kBodyTurn = 2, kHeadTurn, kLeftArmTurn, kRightArmTurn, kRigTurn, kTurns };
  EulerCache turns_[kTurns];
};

}  // namespace tz
