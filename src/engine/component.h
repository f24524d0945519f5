#pragma once
#include <cstdint>
#include <string>

#include "engine/object.h"
#include "engine/sequence.h"
#include "platform/std_compat.h"

namespace tz {

class World;
struct ClassInfo;

// Base of every behaviour. The frame loop drives the virtual steps (see docs/frame.md).
class Component {
 public:
  virtual ~Component() = default;

  GameObject& gameObject() const { return *object_; }
  World& world() const { return object_->world(); }
  const ClassInfo* classInfo() const { return info_; }
  const std::string& className() const;
  bool enabled = true;
  // Enabled and on an object that is active in the hierarchy.
  bool isActiveAndEnabled() const { return enabled && objectActive_; }
  bool created() const { return created_; }

  // Creation step: once, when the object is created active or first becomes active.
  virtual void create() {}
  // Frame step, then late frame step, once per rendered frame.
  virtual void update() {}
  virtual void lateUpdate() {}
  // Physics step, once per fixed 0.02 game seconds.
  virtual void fixedUpdate() {}
  // Immediate-mode drawing pass.
  virtual void drawGui() {}
  // When the object is destroyed (also by a scene replacement).
  virtual void onDestroy() {}

  // Delayed call of one of this component's registered operations after game seconds.
  void invoke(const std::string& op, double seconds);
  // Runs a timed sequence owned by this component up to its first wait.
  void startSequence(Sequence seq);

 private:
  friend class GameObject;
  friend class World;
  friend class Registry;
  GameObject* object_ = nullptr;
  const ClassInfo* info_ = nullptr;
  uint64_t order_ = 0;  // attach order: orders components within an object
  bool created_ = false;
  bool createQueued_ = false;
  // A copy of the object's active-in-hierarchy flag, so the step passes read only the
  // component.
  bool objectActive_ = false;
};

}  // namespace tz
