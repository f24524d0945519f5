/*
 * Looks parameters up by hashed name in short lists, one per type, and keeps the rig's bones.
 * Setters add an entry on first use; the reads here add nothing and answer false, 0 or null for
 * what was never set. Ids should come from stringToHash, since describeParam finds a value by
 * hashing its name again.
 */
#include "engine/animator.h"

#include "engine/registry.h"

namespace tz {

static Registrar<Animator> reg("Animator");

int Animator::stringToHash(const std::string& name) {
  // FNV-1a: stable across runs and platforms.
  uint32_t h = 2166136261u;
  // Unsigned, so a byte above 127 enters as 128 to 255 and is not sign-extended where char is
  // signed.
  for (unsigned char c : name) {
    h ^= c;
    h *= 16777619u;
  }
  return static_cast<int>(h);
}

bool Animator::getBool(int id) const {
  const bool* v = find(bools_, id);
  return v && *v;
}

float Animator::getFloat(int id) const {
  const float* v = find(floats_, id);
  return v ? *v : 0.0f;
}

bool Animator::getTrigger(int id) const {
  const bool* v = find(triggers_, id);
  return v && *v;
}

bool Animator::consumeTrigger(int id) {
  // Reads and clears together: of several callers only the first gets true until the trigger is
  // set again.
  for (auto& p : triggers_)
    if (p.first == id) return std::exchange(p.second, false);
  return false;
}

std::string Animator::describeParam(const std::string& n) const {
  int id = stringToHash(n);
  // A name present in several lists shows its boolean first, then its trigger, then its float.
  if (const bool* v = find(bools_, id)) return *v ? "true" : "false";
  if (const bool* v = find(triggers_, id)) return *v ? "true" : "false";
  if (const float* v = find(floats_, id)) return std::to_string(*v);
  return "";
}

GameObject* Animator::bone(HumanBone b) const {
  switch (b) {
    case HumanBone::LeftFoot:
      return leftFoot_;
    case HumanBone::RightFoot:
      return rightFoot_;
    case HumanBone::Hips:
      return hips_;
    case HumanBone::Head:
      return head_;
    case HumanBone::RightHand:
      return rightHand_;
    default: {
      auto it = extraBones_.find(b);
      return it == extraBones_.end() ? nullptr : it->second;
    }
  }
}

void Animator::setBone(HumanBone b, GameObject* o) {
  switch (b) {
    case HumanBone::LeftFoot:
      leftFoot_ = o;
      break;
    case HumanBone::RightFoot:
      rightFoot_ = o;
      break;
    case HumanBone::Hips:
      hips_ = o;
      break;
    case HumanBone::Head:
      head_ = o;
      break;
    case HumanBone::RightHand:
      rightHand_ = o;
      break;
    default:
      extraBones_[b] = o;
  }
}

}  // namespace tz
