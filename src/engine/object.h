#pragma once
#include <memory>
#include <string>
#include <vector>

#include "engine/math.h"

namespace tz {

class Component;
class World;
struct ClassInfo;

// The registered description of T, set by its Registrar (null when not registered).
template <class T>
struct ClassInfoFor {
  static inline const ClassInfo* info = nullptr;
};

// A scene object: name, tag, layer, own active flag, ordered children and a
// transform (local position, rotation, scale relative to the parent).
class GameObject {
 public:
  GameObject(World& world, std::string name);
  ~GameObject();
  GameObject(const GameObject&) = delete;
  GameObject& operator=(const GameObject&) = delete;

  World& world() const { return *world_; }
  std::string name;
  std::string tag;
  int layer = 0;
  // Index of the scene (in the build list) this object came from; -1 once it survives loads.
  int sceneIndex = -1;

  bool activeSelf() const { return active_; }
  // Active, not destroyed, and so are all its parents; kept up to date as flags and
  // parents change, so asking costs nothing.
  bool activeInHierarchy() const { return inHierarchy_; }
  void setActive(bool on);
  bool destroyed() const { return destroyed_; }

  // Hierarchy.
  GameObject* parent() const { return parent_; }
  const std::vector<GameObject*>& children() const { return children_; }
  GameObject* child(size_t i) const { return i < children_.size() ? children_[i] : nullptr; }
  // Room for `more` children to come, so that taking them on mid-play allocates nothing.
  void reserveChildren(size_t more) { children_.reserve(children_.size() + more); }
  // keepWorld: keep the world placement (position, rotation) while changing parent.
  void setParent(GameObject* p, bool keepWorld = true);
  GameObject* root();

  // Transform. Every write goes through a setter, so that what keeps a copy of the
  // placement (the physics) can tell from movedAt() whether to look again.
  const vec3& localPosition() const { return localPosition_; }
  const quat& localRotation() const { return localRotation_; }
  const vec3& localScale() const { return localScale_; }
  // Writing the value it already has is no move (the figures' limbs at rest); the
  // bits are still taken, a -0 for a 0 included.
  void setLocalPosition(vec3 p) {
    if (p != localPosition_) moved();
    localPosition_ = p;
  }
  void setLocalRotation(quat q) {
    if (q != localRotation_) moved();
    localRotation_ = q;
  }
  void setLocalScale(vec3 s) {
    if (s != localScale_) moved();
    localScale_ = s;
  }
  // The world's count of placement changes at this object's last one: its own
  // transform, its parent, its activity or its destruction. Its parents carry their own.
  uint64_t movedAt() const { return movedAt_; }
  vec3 position() const;
  void setPosition(vec3 p);
  quat rotation() const;
  void setRotation(quat q);
  vec3 eulerAngles() const;  // degrees, world
  void setEulerAngles(vec3 deg);
  vec3 forward() const { return rotation() * kForward; }
  vec3 right() const { return rotation() * kRight; }
  vec3 up() const { return rotation() * kUp; }
  // Moves by delta expressed in the object's own axes.
  void translateLocal(vec3 delta);
  void translateWorld(vec3 delta) { setPosition(position() + delta); }
  // Turns position and rotation about a world point and axis.
  void rotateAround(vec3 point, vec3 axis, float degrees);
  void lookAt(vec3 target, vec3 up = kUp);
  glm::mat4 localToWorld() const;

  // Components.
  template <class T>
  T* getComponent() const {
    for (auto& c : components_)
      if (auto* t = dynamic_cast<T*>(c.get())) return t;
    return nullptr;
  }
  template <class T>
  T* getComponentInChildren() const;
  template <class T>
  T* getComponentInParent() const;
  Component* getComponentByClass(const std::string& className) const;
  const std::vector<std::unique_ptr<Component>>& components() const { return components_; }
  // Creates and attaches a component (its creation step follows in the frame loop).
  template <class T>
  T* addComponent() {
    auto owned = std::make_unique<T>();
    T* raw = owned.get();
    setClassInfo(*raw, ClassInfoFor<T>::info);
    attach(std::move(owned));
    return raw;
  }
  void attach(std::unique_ptr<Component> c);
  static void setClassInfo(Component& c, const ClassInfo* info);

  // Survive scene loads (the object and everything below it).
  void dontDestroyOnLoad();
  bool survivesLoads() const { return survives_; }

  // "Canvas/Panel/Button" relative to this object.
  GameObject* findChildPath(const std::string& path) const;
  std::string path() const;

 private:
  friend class World;
  friend class UiListBuilder;
  void moved();
  void refreshHierarchy();
  void setInHierarchy(bool on);
  World* world_;
  vec3 localPosition_{0};
  quat localRotation_{1, 0, 0, 0};
  vec3 localScale_{1};
  uint64_t movedAt_ = 0;
  uint64_t order_;  // creation order: the object order of searches and steps
  bool active_ = true;
  bool inHierarchy_ = true;
  bool destroyed_ = false;
  bool survives_ = false;
  // The UI list's walk: the last build that found an element at or below this object,
  // the last that found one on it, and where that build's list holds its own.
  uint64_t uiBuild_ = 0, uiOwnBuild_ = 0;
  size_t uiFirst_ = 0;
  GameObject* parent_ = nullptr;
  std::vector<GameObject*> children_;
  std::vector<std::unique_ptr<Component>> components_;
};

template <class T>
T* GameObject::getComponentInChildren() const {
  if (auto* t = getComponent<T>()) return t;
  for (auto* c : children_)
    if (auto* t = c->getComponentInChildren<T>()) return t;
  return nullptr;
}

template <class T>
T* GameObject::getComponentInParent() const {
  for (const GameObject* o = this; o; o = o->parent_)
    if (auto* t = o->getComponent<T>()) return t;
  return nullptr;
}

// True for a set reference to an object that has not been destroyed.
inline bool alive(const GameObject* o) { return o && !o->destroyed(); }

}  // namespace tz
