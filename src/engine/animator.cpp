#include "engine/animator.h"

#include "engine/registry.h"

namespace tz {

static Registrar<Animator> reg("Animator");

int Animator::stringToHash(const std::string& name) {
  // FNV-1a: stable across runs and platforms.
  uint32_t h = 2166136261u;
  for (unsigned char c : name) {
    h ^= c;
    h *= 16777619u;
  }
  return static_cast<int>(h);
}

bool Animator::getBool(int id) const {
  auto it = bools_.find(id);
  return it != bools_.end() && it->second;
}

float Animator::getFloat(int id) const {
  auto it = floats_.find(id);
  return it == floats_.end() ? 0.0f : it->second;
}

bool Animator::getTrigger(int id) const {
  auto it = triggers_.find(id);
  return it != triggers_.end() && it->second;
}

bool Animator::consumeTrigger(int id) {
  auto it = triggers_.find(id);
  if (it == triggers_.end() || !it->second) return false;
  it->second = false;
  return true;
}

std::string Animator::describeParam(const std::string& n) const {
  int id = stringToHash(n);
  if (bools_.count(id)) return getBool(id) ? "true" : "false";
  if (triggers_.count(id)) return getTrigger(id) ? "true" : "false";
  if (auto it = floats_.find(id); it != floats_.end()) return std::to_string(it->second);
  return "";
}

GameObject* Animator::bone(HumanBone b) const {
  switch (b) {
    case HumanBone::LeftFoot: return leftFoot_;
    case HumanBone::RightFoot: return rightFoot_;
    case HumanBone::Hips: return hips_;
    case HumanBone::Head: return head_;
    case HumanBone::RightHand: return rightHand_;
    default: {
      auto it = extraBones_.find(b);
      return it == extraBones_.end() ? nullptr : it->second;
    }
  }
}

void Animator::setBone(HumanBone b, GameObject* o) {
  switch (b) {
    case HumanBone::LeftFoot: leftFoot_ = o; break;
    case HumanBone::RightFoot: rightFoot_ = o; break;
    case HumanBone::Hips: hips_ = o; break;
    case HumanBone::Head: head_ = o; break;
    case HumanBone::RightHand: rightHand_ = o; break;
    default: extraBones_[b] = o;
  }
}

}  // namespace tz
