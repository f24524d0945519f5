#include "engine/object.h"

#include <algorithm>

#include "engine/check.h"
#include "engine/component.h"
#include "engine/world.h"

namespace tz {

GameObject::GameObject(World& world, std::string n)
    : name(std::move(n)), world_(&world), order_(world.nextObjectOrder_++) {}
GameObject::~GameObject() = default;

void GameObject::moved() { movedAt_ = ++world_->placementChanges_; }

namespace {
// Group objects at the origin (a scene's "Enemies", "Arena") compose as the identity:
// skipping them gives the same values without the matrix work.
bool placedAsIdentity(const GameObject& o) {
  return o.localPosition() == vec3(0) && o.localRotation() == quat(1, 0, 0, 0) && o.localScale() == vec3(1);
}
const GameObject* placedAncestor(const GameObject* p) {
  while (p && placedAsIdentity(*p)) p = p->parent();
  return p;
}
const GameObject* turnedAncestor(const GameObject* p) {
  while (p && p->localRotation() == quat(1, 0, 0, 0)) p = p->parent();
  return p;
}
}  // namespace

void GameObject::refreshHierarchy() {
  // Reads the parent's stored flag, so a parent must be updated before its children; the recursion
  // below runs in that order.
  const bool on = active_ && !destroyed_ && (!parent_ || parent_->inHierarchy_);
  if (on == inHierarchy_) return;  // nothing below changes either
  setInHierarchy(on);
  for (GameObject* c : children_) c->refreshHierarchy();
}

void GameObject::setInHierarchy(bool on) {
  inHierarchy_ = on;
  for (auto& c : components_) c->objectActive_ = on;
}

void GameObject::setActive(bool on) {
  if (active_ == on) return;
  active_ = on;
  moved();
  refreshHierarchy();
  if (on && inHierarchy_) world_->onActivated(this);
}

GameObject* GameObject::root() {
  GameObject* o = this;
  while (o->parent_) o = o->parent_;
  return o;
}

void GameObject::setParent(GameObject* p, bool keepWorld) {
  if (p == parent_) return;
  TZ_ASSERT(!p || p->world_ == world_, "an object's parent is in the object's world");
  for (GameObject* a = p; a; a = a->parent_)
    TZ_CHECK_OR_RETURN(a != this, "setParent: \"" + p->name + "\" is \"" + name +
                                      "\" or below it: the tree would have a cycle");
  vec3 wp = position();
  quat wr = rotation();
  if (parent_) {
    auto& sib = parent_->children_;
    sib.erase(std::remove(sib.begin(), sib.end(), this), sib.end());
  }
  parent_ = p;
  moved();
  if (p) p->children_.push_back(this);
  if (keepWorld) {
    setPosition(wp);
    setRotation(wr);
  }
  if (p && p->survives_) survives_ = true;
  refreshHierarchy();
}

glm::mat4 GameObject::localToWorld() const {
  // Translate * rotate * scale written out: the same values as the three products, with
  // no 4x4 multiplications (the bones of every soldier come through here each frame).
  glm::mat4 m = glm::mat4_cast(localRotation_);
  m[0] *= localScale_.x;
  m[1] *= localScale_.y;
  m[2] *= localScale_.z;
  m[3] = glm::vec4(localPosition_, 1);
  const GameObject* p = placedAncestor(parent_);
  return p ? p->localToWorld() * m : m;
}

vec3 GameObject::position() const {
  const GameObject* p = placedAncestor(parent_);
  if (!p) return localPosition_;
  return vec3(p->localToWorld() * glm::vec4(localPosition_, 1));
}

void GameObject::setPosition(vec3 pos) {
  const GameObject* p = placedAncestor(parent_);
  setLocalPosition(p ? vec3(glm::inverse(p->localToWorld()) * glm::vec4(pos, 1)) : pos);
}

quat GameObject::rotation() const {
  const GameObject* p = turnedAncestor(parent_);
  return p ? p->rotation() * localRotation_ : localRotation_;
}

void GameObject::setRotation(quat q) {
  const GameObject* p = turnedAncestor(parent_);
  setLocalRotation(p ? glm::normalize(glm::inverse(p->rotation()) * q) : glm::normalize(q));
}

vec3 GameObject::eulerAngles() const { return eulerFromQuat(rotation()); }
void GameObject::setEulerAngles(vec3 deg) { setRotation(quatFromEuler(deg)); }

// The delta is turned but not scaled, so its length is in world units whatever the object's scale.
void GameObject::translateLocal(vec3 delta) { setPosition(position() + rotation() * delta); }

void GameObject::rotateAround(vec3 point, vec3 axis, float degrees) {
  quat q = angleAxis(glm::radians(degrees), glm::normalize(axis));
  setPosition(point + q * (position() - point));
  setRotation(q * rotation());
}

void GameObject::lookAt(vec3 target, vec3 up) {
  vec3 d = target - position();
  // With the target practically at the object there is no direction to face, so the rotation stays
  // as it is.
  if (glm::length(d) < 1e-6f) return;
  setRotation(lookRotation(d, up));
}

Component* GameObject::getComponentByClass(const std::string& className) const {
  for (auto& c : components_)
    if (c->className() == className) return c.get();
  return nullptr;
}

void GameObject::setClassInfo(Component& c, const ClassInfo* info) { c.info_ = info; }

void GameObject::attach(std::unique_ptr<Component> c) {
  TZ_ASSERT(c && !c->object_, "a component joins one object, once");
  c->object_ = this;
  c->order_ = world_->nextComponentOrder_++;
  // A component joining an inactive object starts with the flag off; later changes reach it
  // through setInHierarchy.
  c->objectActive_ = inHierarchy_;
  Component* raw = c.get();
  components_.push_back(std::move(c));
  world_->attached(raw);
  if (inHierarchy_) world_->queueCreation(this);
}

void GameObject::dontDestroyOnLoad() {
  // Only whole trees survive: the root takes its children along.
  GameObject* r = root();
  std::vector<GameObject*> stack{r};
  while (!stack.empty()) {
    GameObject* o = stack.back();
    stack.pop_back();
    o->survives_ = true;
    o->sceneIndex = -1;
    for (auto* c : o->children_) stack.push_back(c);
  }
}

GameObject* GameObject::findChildPath(const std::string& path) const {
  const GameObject* o = this;
  size_t start = 0;
  // "Panel/Button" gives "Panel" from 0 to 5, then "Button" from 6, where no further slash ends
  // the loop. Among siblings of the same name the first live one is taken, with no return to try
  // the others.
  while (start <= path.size()) {
    size_t end = path.find('/', start);
    std::string part = path.substr(start, end == std::string::npos ? std::string::npos : end - start);
    const GameObject* next = nullptr;
    for (auto* c : o->children_)
      if (!c->destroyed_ && c->name == part) {
        next = c;
        break;
      }
    if (!next) return nullptr;
    o = next;
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return const_cast<GameObject*>(o);
}

// Starts with the root's own name, whereas findChildPath expects names from below the object it is
// called on.
std::string GameObject::path() const { return parent_ ? parent_->path() + "/" + name : name; }

}  // namespace tz
