#include "engine/model/model_animator.h"

#include <algorithm>
#include <cmath>

#include "engine/anim_params.h"
#include "engine/assets.h"
#include "engine/model/model_cache.h"
#include "engine/portable_math.h"
#include "engine/registry.h"
#include "engine/render.h"
#include "engine/world.h"

namespace tz {

static Registrar<ModelAnimator> reg("ModelAnimator");

namespace {
using namespace anim_params;

float approachShare(float rate, float dt) { return 1 - pmath::exp(-rate * dt); }
float approach(float v, float target, float share) { return v + (target - v) * share; }

// Blends the nodes that mask allows (all when mask is empty) of pose towards other by w.
// Normalised lerp of the rotations: for blending poses it looks the same as a slerp at
// a fraction of the cost.
void blendInto(Pose& pose, const Pose& other, float w, const std::vector<bool>& mask) {
  for (size_t i = 0; i < pose.size(); ++i) {
    if (!mask.empty() && !mask[i]) continue;
    NodePose& p = pose[i];
    const NodePose& o = other[i];
    const float sign = glm::dot(p.rotation, o.rotation) < 0 ? -1.0f : 1.0f;
    p = {glm::mix(p.translation, o.translation, w),
         glm::normalize(p.rotation * (1 - w) + o.rotation * (sign * w)), glm::mix(p.scale, o.scale, w)};
  }
}

constexpr float kSilent = 0.001f;  // a layer below this weight is not sampled

const std::pair<HumanBone, const char*> kReadBones[] = {
    {HumanBone::LeftFoot, "LeftFoot"},   {HumanBone::RightFoot, "RightFoot"}, {HumanBone::Head, "Head"},
    {HumanBone::RightHand, "RightHand"}, {HumanBone::LeftHand, "LeftHand"},   {HumanBone::Hips, "Hips"},
    {HumanBone::Spine, "Spine"}};

}  // namespace

void ModelAnimator::create() {
  anim_ = gameObject().getComponent<Animator>();
  auto* mr = gameObject().getComponent<MeshRenderer>();
  if (!mr || !isModelPath(mr->mesh)) return;
  // The scene check has already read the file, so a failure here cannot happen in a
  // checked scene; a component made in code with a bad path just shows nothing.
  try {
    model_ = cachedModel((world().assets().root() / mr->mesh).string());
  } catch (const std::exception&) {
    model_.reset();
    return;
  }
  const Model& m = *model_;
  auto clip = [&](const char* name) { return Layer{m.findClip(name)}; };
  idle_ = clip("idle");
  walk_ = clip("walk");
  run_ = clip("run");
  crouch_ = clip("crouch");
  cover_ = clip("cover");
  aim_ = clip("aim");
  fire_ = clip("fire");
  reload_ = clip("reload");
  hit_ = clip("hit");
  death_ = clip("death");
  idle_.weight = 1;
  for (size_t n = 0; n < m.nodes.size(); ++n)
    if (m.nodes[n].skin >= 0) skin_ = m.nodes[n].skin;
  // Upper body: the spine and everything under it.
  upper_.assign(m.nodes.size(), false);
  if (int spine = m.findNode("Spine"); spine >= 0) {
    std::vector<int> stack{spine};
    while (!stack.empty()) {
      int n = stack.back();
      stack.pop_back();
      upper_[n] = true;
      for (int c : m.nodes[n].children) stack.push_back(c);
    }
  }
  rest_ = restPose(m);
  order_ = parentsFirst(m);
  if (anim_)
    for (const auto& [bone, name] : kReadBones)
      if (GameObject* o = anim_->bone(bone); o && o != &gameObject())
        if (int n = m.findNode(name); n >= 0) bones_.push_back({o, n});
  advance(0);
  evaluate();
  placeBones();
}

void ModelAnimator::lateUpdate() {
  if (!model_) return;
  advance(float(world().clock().deltaTime()));
  if (driveBones && !bones_.empty()) {
    evaluate();
    placeBones();
  }
}

const std::vector<glm::mat4>& ModelAnimator::palette() {
  if (model_ && evaluatedFrame_ != world().frameNumber()) evaluate();
  return palette_;
}

void ModelAnimator::advance(float dt) {
  const bool dead = anim_ && anim_->getBool(kIsDead);
  vec3 local = anim_ ? glm::inverse(gameObject().rotation()) * anim_->velocity : vec3(0);
  local.y = 0;
  const float speed = glm::length(local);
  // Frames mostly step the same time: the shares are worked out again only when it changes.
  if (dt != sharesDt_ || blendRate != sharesRate_) {
    sharesDt_ = dt;
    sharesRate_ = blendRate;
    share_ = approachShare(blendRate, dt);
    slowShare_ = approachShare(blendRate * 0.8f, dt);
    aimShare_ = approachShare(blendRate * 1.5f, dt);
    fastShare_ = approachShare(blendRate * 2, dt);
  }

  // Locomotion weights: idle up to a walk, a walk up to a run.
  const float toWalk = std::clamp(speed / walkSpeed, 0.0f, 1.0f);
  const float toRun = std::clamp((speed - walkSpeed) / std::max(runSpeed - walkSpeed, 0.01f), 0.0f, 1.0f);
  walk_.weight = approach(walk_.weight, dead ? 0 : toWalk, share_);
  run_.weight = approach(run_.weight, dead ? 0 : toRun, share_);
  idle_.time += dt;
  // Clips play at the pace that matches the ground speed, so the feet do not slide.
  walk_.time += dt * std::max(speed / walkSpeed, 0.5f);
  run_.time += dt * std::max(speed / runSpeed, 0.5f);

  auto flag = [&](int id) { return !dead && anim_ && anim_->getBool(id); };
  crouch_.weight = approach(crouch_.weight, flag(kCrouch) && !flag(kCover) ? 1 : 0, slowShare_);
  cover_.weight = approach(cover_.weight, flag(kCover) ? 1 : 0, slowShare_);
  aim_.weight = approach(aim_.weight, flag(kAim) ? 1 : 0, aimShare_);

  // One-shots: a trigger restarts the clip at full weight; it fades out at its end.
  auto oneShot = [&](Layer& l, int trigger) {
    if (anim_ && anim_->consumeTrigger(trigger) && !dead && l.clip) {
      l.time = 0;
      l.weight = 1;
    } else if (l.weight > 0) {
      l.time += dt;
      if (!l.clip || l.time >= l.clip->duration) l.weight = approach(l.weight, 0, fastShare_);
    }
  };
  oneShot(fire_, kShoot);
  oneShot(reload_, kReload);
  oneShot(hit_, kHit);
  if (dead) {
    death_.weight = approach(death_.weight, 1, fastShare_);
    if (death_.clip) death_.time = std::min(death_.time + dt, death_.clip->duration);
  }
}

void ModelAnimator::evaluate() {
  evaluatedFrame_ = world().frameNumber();
  static const std::vector<bool> kAll;
  pose_ = rest_;
  if (idle_.clip) sampleClip(*idle_.clip, idle_.time, true, pose_);
  auto layer = [&](const Layer& l, bool loop, const std::vector<bool>& mask) {
    if (!l.clip || l.weight < kSilent) return;
    scratch_ = rest_;
    sampleClip(*l.clip, l.time, loop, scratch_);
    blendInto(pose_, scratch_, l.weight, mask);
  };
  layer(walk_, true, kAll);
  layer(run_, true, kAll);
  layer(crouch_, true, kAll);
  layer(cover_, true, kAll);
  layer(aim_, true, upper_);
  layer(reload_, false, upper_);
  layer(fire_, false, upper_);
  layer(hit_, false, upper_);
  layer(death_, false, kAll);

  nodeMatrices(*model_, pose_, order_, nodes_);
  skinPalette(*model_, skin_, nodes_, palette_);
}

void ModelAnimator::placeBones() {
  if (bones_.empty()) return;
  const glm::mat4 toWorld = gameObject().localToWorld();
  for (const auto& [o, n] : bones_)
    if (!o->destroyed()) o->setPosition(vec3(toWorld * nodes_[n][3]));
}

glm::mat4 ModelAnimator::nodeMatrix(const std::string& node) {
  if (!model_) return glm::mat4(1);
  if (evaluatedFrame_ != world().frameNumber()) evaluate();
  const int n = model_->findNode(node);
  return n >= 0 && size_t(n) < nodes_.size() ? nodes_[n] : glm::mat4(1);
}

float ModelAnimator::weight(const std::string& clip) const {
  for (const Layer* l : {&idle_, &walk_, &run_, &crouch_, &cover_, &aim_, &fire_, &reload_, &hit_, &death_})
    if (l->clip && l->clip->name == clip) return l->weight;
  return 0;
}

}  // namespace tz
