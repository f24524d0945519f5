#include "level/character_anim.h"

#include <algorithm>
#include <cmath>

#include "engine/anim_params.h"
#include "engine/crc32.h"
#include "engine/physics/physics.h"
#include "engine/portable_math.h"
#include "engine/registry.h"
#include "engine/render.h"
#include "engine/world.h"
#include "level/frame_camera.h"

namespace tz {

static Registrar<CharacterAnimation> reg("CharacterAnimation");

namespace {
using namespace anim_params;

// Past this many figures in a world, those far from the camera are posed every other
// frame, over both frames' time: nobody makes out their limbs at that distance.
constexpr int kManyFigures = 64;
constexpr float kFarFromCamera = 12;

// The figures of one world.
struct FigureCount : System {
  explicit FigureCount(World&) {}
  int figures = 0;
};

// A part set in the scene wins; the lookup by name only fills gaps, and without a rig a gap stays
// null.
GameObject* part(GameObject* rig, GameObject* given, const char* name) {
  if (given || !rig) return given;
  return rig->findChildPath(name);
}

// The share of the way to its target a smoothed value goes in dt.
float approachShare(float rate, float dt) { return 1 - pmath::exp(-rate * dt); }
float approach(float v, float target, float share) { return v + (target - v) * share; }

void setPitch(GameObject* o, EulerCache& turn, float deg, float yaw = 0, float roll = 0) {
  if (o) o->setLocalRotation(turn(vec3(deg, yaw, roll)));
}
}  // namespace

void CharacterAnimation::create() {
  anim_ = gameObject().getComponent<Animator>();
  if (!rig) rig = gameObject().findChildPath("Rig");
  body = part(rig, body, "Body");
  head = part(rig, head, "Head");
  leftArm = part(rig, leftArm, "LeftArm");
  rightArm = part(rig, rightArm, "RightArm");
  leftLeg = part(rig, leftLeg, "LeftLeg");
  rightLeg = part(rig, rightLeg, "RightLeg");
  leftFoot = part(rig, leftFoot, "LeftFoot");
  rightFoot = part(rig, rightFoot, "RightFoot");
  if (body) bodyRest_ = body->localPosition();
  if (head) headRest_ = head->localPosition();
  if (anim_) {
    if (!anim_->bone(HumanBone::LeftFoot)) anim_->setBone(HumanBone::LeftFoot, leftFoot);
    if (!anim_->bone(HumanBone::RightFoot)) anim_->setBone(HumanBone::RightFoot, rightFoot);
    if (!anim_->bone(HumanBone::Head)) anim_->setBone(HumanBone::Head, head);
    if (!anim_->bone(HumanBone::Spine)) anim_->setBone(HumanBone::Spine, body);
  }
  // Different figures breathe out of step.
  idle_ = float(crc32(gameObject().name) % 628) / 100.0f;
  turn_ = world().system<FigureCount>().figures++ % 2;
  pose(0);
}

void CharacterAnimation::onDestroy() {
  // A figure whose creation step never ran was not counted, so it must not be subtracted.
  if (turn_ >= 0)
    if (auto* count = world().findSystem<FigureCount>()) --count->figures;
  turn_ = -1;
}

void CharacterAnimation::lateUpdate() {
  const float dt = float(world().clock().deltaTime());
  if (dt <= 0) return;
  unposed_ += dt;
  // The skipped time stays in `unposed_`, so the next pose covers both frames and the stride keeps
  // its speed.
  if (restsThisFrame()) return;
  pose(unposed_);
  unposed_ = 0;
}

bool CharacterAnimation::restsThisFrame() {
  if ((world().frameNumber() + turn_) % 2 == 0 || world().system<FigureCount>().figures <= kManyFigures)
    return false;
  const Camera* cam = world().system<FrameCamera>().camera();
  if (!cam) return false;
  const vec3 d = cam->gameObject().position() - gameObject().position();
  return glm::dot(d, d) > kFarFromCamera * kFarFromCamera;
}

void CharacterAnimation::pose(float dt) {
  const bool dead = anim_ && anim_->getBool(kIsDead);
  vec3 vel = anim_ ? anim_->velocity : vec3(0);
  // Speed along the figure's own ground plane.
  const quat inv = glm::inverse(gameObject().rotation());
  vec3 local = inv * vel;
  local.y = 0;
  const float speed = glm::length(local);
  const float forwardSign = local.z < -0.1f ? -1.0f : 1.0f;

  if (anim_ && groundCheck && dt > 0) {
    RayFilter f;
    f.ignore.push_back(&gameObject());
    RayHit hit;
    const vec3 p = gameObject().position();
    anim_->setBool(kGrounded,
                   world().system<PhysicsWorld>().raycast(p + kUp * 0.2f, -kUp, 0.45f, hit, ~0u, false, &f));
  }

  // Frames mostly step the same time: the shares are worked out again only when it changes.
  if (dt != sharesDt_) {
    sharesDt_ = dt;
    moveShare_ = approachShare(10, dt);
    aimShare_ = approachShare(12, dt);
    crouchShare_ = approachShare(8, dt);
  }
  move_ = approach(move_, dead ? 0 : std::min(speed / 4.0f, 1.0f), moveShare_);
  aim_ = approach(aim_, !dead && anim_ && anim_->getBool(kAim) ? 1 : 0, aimShare_);
  crouch_ = approach(crouch_, !dead && anim_ && anim_->getBool(kCrouch) ? 1 : 0, crouchShare_);
  if (anim_ && anim_->consumeTrigger(kHit)) flinch_ = 1;
  if (anim_ && anim_->consumeTrigger(kShoot)) recoil_ = 1;
  flinch_ = std::max(0.0f, flinch_ - dt * 4);
  recoil_ = std::max(0.0f, recoil_ - dt * 10);
  idle_ += dt;
  if (!dead && speed > 0.05f) phase_ = std::fmod(phase_ + speed * dt / strideLength * 6.2831853f, 6.2831853f);

  // Feet: each traces an arc, lifted while it swings forward, flat on the ground while it pushes back.
  const float amp = std::min(speed / 4.0f, 1.0f);
  const float reach = 0.22f + 0.18f * amp;
  const float crouchDrop = 0.32f * crouch_;
  for (int side = 0; side < 2; ++side) {
    GameObject* foot = side == 0 ? leftFoot : rightFoot;
    GameObject* leg = side == 0 ? leftLeg : rightLeg;
    const float ph = phase_ + (side == 0 ? 0.0f : 3.14159265f);
    const float m = move_;
    const float z = pmath::sin(ph) * reach * m * forwardSign;
    const float lift = std::max(0.0f, pmath::cos(ph)) * stepHeight * (0.6f + amp) * m;
    const float x = side == 0 ? -kFootX : kFootX;
    const float footZ = z + (side == 0 ? 0.05f : -0.05f) * crouch_;
    if (foot) foot->setLocalPosition(vec3(x, kFootY + lift, footZ + 0.05f));
    if (leg) {
      const float hipY = kHipY - crouchDrop;
      leg->setLocalPosition(vec3(x, hipY, 0));
      const float pitch = glm::degrees(pmath::atan2(footZ, hipY - (kFootY + lift)));
      leg->setLocalRotation(turns_[side](vec3(-pitch, 0, 0)));
      // The leg reaches from hip to foot.
      const float len = glm::length(vec2(footZ, hipY - kFootY - lift));
      leg->setLocalScale(vec3(1, len / (kHipY - kFootY), 1));
    }
  }

  // Torso: a bob at each step, breathing at rest, a lean when running, a flinch on a hit.
  const float bob = std::abs(pmath::sin(phase_)) * 0.05f * move_;
  const float breath = pmath::sin(idle_ * 1.9f) * 0.012f * (1 - move_);
  const float lean = 10 * move_ * forwardSign - 14 * flinch_ + 6 * crouch_;
  if (body) {
    body->setLocalPosition(bodyRest_ + vec3(0, bob + breath - crouchDrop, 0));
    setPitch(body, turns_[kBodyTurn], lean, pmath::sin(phase_) * 6 * move_ * (1 - aim_));
  }
  if (head) {
    head->setLocalPosition(headRest_ + vec3(0, bob + breath * 1.2f - crouchDrop, 0.04f * lean / 10));
    setPitch(head, turns_[kHeadTurn], -lean * 0.4f, 0, pmath::sin(idle_ * 0.7f) * 2 * (1 - move_));
  }

  // Arms swing against the legs; aiming raises both towards the front.
  const float swing = pmath::sin(phase_) * 32 * move_ * (1 - aim_);
  const float sway = pmath::sin(idle_ * 1.9f) * 2 * (1 - move_);
  const float shoulderY = kShoulderY + bob + breath - crouchDrop;
  if (leftArm) {
    leftArm->setLocalPosition(vec3(-kShoulderX, shoulderY, 0));
    setPitch(leftArm, turns_[kLeftArmTurn], glm::mix(swing + sway, -78.0f, aim_), glm::mix(0.0f, 28.0f, aim_),
             glm::mix(-4.0f, 0.0f, aim_));
  }
  if (rightArm) {
    rightArm->setLocalPosition(vec3(kShoulderX, shoulderY, 0));
    setPitch(rightArm, turns_[kRightArmTurn], glm::mix(-swing - sway, -88.0f + 10 * recoil_, aim_),
             glm::mix(0.0f, -6.0f, aim_), glm::mix(4.0f, 0.0f, aim_));
  }

  // The fall: the whole figure tips backwards about its heels, faster as it goes.
  if (dead) death_ = std::min(1.0f, death_ + (fallTime > 0 ? dt / fallTime : 1.0f));
  if (rig) {
    const float t = death_ * death_;
    rig->setLocalRotation(turns_[kRigTurn](vec3(-88 * t, 0, 0)));
    rig->setLocalPosition(vec3(0, 0.12f * t, -0.1f * t));
  }
}

}  // namespace tz
