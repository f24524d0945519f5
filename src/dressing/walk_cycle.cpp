#include "dressing/walk_cycle.h"

#include <cmath>

#include "engine/portable_math.h"
#include "engine/registry.h"
#include "engine/world.h"

namespace tz {

static Registrar<WalkCycle> reg("WalkCycle");

void WalkCycle::create() {
  anim_ = gameObject().getComponent<Animator>();
  if (anim_) anim_->setBool("Grounded", true);
}

void WalkCycle::update() {
  if (!anim_) return;
  auto dt = static_cast<float>(world().clock().deltaTime());
  GameObject& o = gameObject();
  o.rotateAround(o.position(), kUp, turnRate * dt);
  o.translateLocal(kForward * (speed * dt));
  anim_->velocity = o.forward() * speed;
  if (stride > 0) phase_ = std::fmod(phase_ + speed * dt / stride, 1.0f);

  // Each foot swings for 75% of the cycle, so the other foot is already lifting
  // (above the step threshold) when one comes down, as in a brisk walk.
  auto swing = [&](GameObject* foot, float offset) {
    if (!alive(foot)) return;
    float u = std::fmod(phase_ + offset, 1.0f);
    foot->setLocalPosition(
        withY(foot->localPosition(), u < kSwing ? lift * pmath::sin(3.14159265f * u / kSwing) : 0.0f));
  };
  swing(anim_->bone(HumanBone::LeftFoot), 0);
  swing(anim_->bone(HumanBone::RightFoot), 0.5f);
}

}  // namespace tz
