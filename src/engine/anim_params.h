#pragma once
#include "engine/animator.h"

// The character controller's parameters by id: set by the shooter frameworks and the
// level, read by the model animator, the procedural pose and the bars.
namespace tz::anim_params {
inline const int kIsDead = Animator::stringToHash("isDead");
inline const int kAim = Animator::stringToHash("Aim");
inline const int kGrounded = Animator::stringToHash("Grounded");
inline const int kCover = Animator::stringToHash("Cover");
inline const int kCrouch = Animator::stringToHash("Crouch");
inline const int kShoot = Animator::stringToHash("Shoot");
inline const int kReload = Animator::stringToHash("Reload");
inline const int kHit = Animator::stringToHash("Hit");
}  // namespace tz::anim_params
