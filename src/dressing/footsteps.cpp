#include "dressing/footsteps.h"

#include "dressing/surface_steps.h"
#include "engine/audio_source.h"
#include "engine/registry.h"
#include "engine/world.h"

namespace tz {

static Registrar<Footsteps> reg("Footsteps");

void Footsteps::create() {
  anim = gameObject().getComponent<Animator>();
  if (anim) {
    lFoot = anim->bone(HumanBone::LeftFoot);
    rFoot = anim->bone(HumanBone::RightFoot);
  }
  groundedBool = Animator::stringToHash("Grounded");
  coverBool = Animator::stringToHash("Cover");
  aimBool = Animator::stringToHash("Aim");
  crouchFloat = Animator::stringToHash("Crouch");
}

float Footsteps::threshold() const {
  bool cover = anim->getBool(coverBool), aim = anim->getBool(aimBool);
  if (!cover && !aim) return 0.15f;
  return anim->getFloat(crouchFloat) < 0.5f && !aim ? 0.17f : 0.11f;
}

void Footsteps::update() {
  if (!anim) return;
  bool nowGrounded = anim->getBool(groundedBool);
  if (!grounded && nowGrounded) playFootStep();
  grounded = nowGrounded;
  float limit = threshold();
  if (!grounded) return;
  if (glm::length(anim->velocity) <= kMinSpeed) return;
  oldDist = maxDist;

  // A rig can get its bones after this component was created.
  if (!lFoot) lFoot = anim->bone(HumanBone::LeftFoot);
  if (!rFoot) rFoot = anim->bone(HumanBone::RightFoot);
  GameObject* foot = step == Foot::RIGHT ? rFoot : lFoot;
  Foot next = step == Foot::RIGHT ? Foot::LEFT : Foot::RIGHT;
  if (!alive(foot)) return;

  dist = foot->position().y - gameObject().position().y;
  if (dist > maxDist) maxDist = dist;
  if (dist <= limit) {
    playFootStep();
    step = next;  // also when the guard kept the sound back
  }
}

void Footsteps::playFootStep() {
  if (oldDist < maxDist) return;  // the foot is still rising
  oldDist = maxDist = 0;
  // The draw needs two candidates besides the last clip; fewer is a scene-data error.
  if (stepClips.size() < 3) {
    if (!warned_ && world().services().app) world().app().warn(kTooFewClips);
    warned_ = true;
    return;
  }
  int count = static_cast<int>(stepClips.size());
  int n;
  do {
    n = world().random().range(0, count - 1);
  } while (n == index);
  index = n;
  // The ground picks its own variant of the drawn slot; plain ground keeps the clip.
  const AudioClip* clip = SurfaceSteps::under(gameObject(), size_t(index));
  playClipAtPoint(world(), clip ? clip : stepClips[index], gameObject().position(), kVolume);
}

}  // namespace tz
