#pragma once
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "engine/component.h"

namespace tz {

enum class HumanBone { LeftFoot, RightFoot, Hips, Head, RightHand, LeftHand, Spine };

// Animation controller: named boolean, trigger and float parameters with integer
// identifiers, the controller's velocity, and the humanoid rig's bones. The
// procedural animation that moves the bones lives with the characters.
class Animator : public Component {
 public:
  static void describe(auto& b) {
    b.field("leftFoot", &Animator::leftFoot_)
        .field("rightFoot", &Animator::rightFoot_)
        .field("hips", &Animator::hips_)
        .field("head", &Animator::head_)
        .field("rightHand", &Animator::rightHand_);
  }
  // Room for a controller's parameters up front: the first set of a trigger comes mid-fight.
  Animator() {
    bools_.reserve(kParamsReserved);
    triggers_.reserve(kParamsReserved);
    floats_.reserve(kParamsReserved);
  }
  static int stringToHash(const std::string& name);

  void setBool(int id, bool v) { slot(bools_, id) = v; }
  void setBool(const std::string& n, bool v) { setBool(stringToHash(n), v); }
  bool getBool(int id) const;
  bool getBool(const std::string& n) const { return getBool(stringToHash(n)); }
  void setFloat(int id, float v) { slot(floats_, id) = v; }
  void setFloat(const std::string& n, float v) { setFloat(stringToHash(n), v); }
  float getFloat(int id) const;
  float getFloat(const std::string& n) const { return getFloat(stringToHash(n)); }
  // A trigger stays set until something consumes it (consumeTrigger) or resets it.
  void setTrigger(int id) { slot(triggers_, id) = true; }
  void setTrigger(const std::string& n) { setTrigger(stringToHash(n)); }
  void resetTrigger(int id) { slot(triggers_, id) = false; }
  bool getTrigger(int id) const;
  bool getTrigger(const std::string& n) const { return getTrigger(stringToHash(n)); }
  bool consumeTrigger(int id);
  bool consumeTrigger(const std::string& n) { return consumeTrigger(stringToHash(n)); }
  // Parameter value by name for the runner: "true"/"false" for booleans and triggers,
  // else the float; empty when unknown.
  std::string describeParam(const std::string& n) const;

  vec3 velocity{0};
  GameObject* bone(HumanBone b) const;
  void setBone(HumanBone b, GameObject* o);

 private:
  // A controller has a handful of parameters, read and set every frame: a short list
  // searched in place beats hashing.
  template <class V>
  using Params = std::vector<std::pair<int, V>>;
  template <class V>
  static const V* find(const Params<V>& ps, int id) {
    for (auto& p : ps)
      if (p.first == id) return &p.second;
    return nullptr;
  }
  template <class V>
  static V& slot(Params<V>& ps, int id) {
    for (auto& p : ps)
      if (p.first == id) return p.second;
    return ps.emplace_back(id, V{}).second;
  }
  static constexpr size_t kParamsReserved = 8;
  Params<bool> bools_, triggers_;
  Params<float> floats_;
  GameObject* leftFoot_ = nullptr;
  GameObject* rightFoot_ = nullptr;
  GameObject* hips_ = nullptr;
  GameObject* head_ = nullptr;
  GameObject* rightHand_ = nullptr;
  std::map<HumanBone, GameObject*> extraBones_;
};

}  // namespace tz
