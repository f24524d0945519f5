#pragma once
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/component.h"
#include "engine/math.h"
#include "engine/world.h"

class btDiscreteDynamicsWorld;

namespace tz {

class PhysicsWorld;
class Rigidbody;
namespace physics_detail {
struct Body;
struct Entry;
}  // namespace physics_detail

// The applied description of one collider; a change rebuilds its body.
struct ColliderShape {
  enum Kind : uint8_t { Box, Sphere, Capsule, Mesh } kind = Box;
  vec3 dims{0};  // box: size; sphere: (radius); capsule: (radius, height)
  vec3 center{0};
  bool isTrigger = false;
  bool enabled = true;
  uint32_t meshVersion = 0;
  bool operator==(const ColliderShape&) const = default;
};

// Base of the collider components. Without a Rigidbody on its object a collider is
// static; it follows its object when game code moves it.
class Collider : public Component {
 public:
  ~Collider() override;
  vec3 center{0};
  bool isTrigger = false;

  void create() override;
  void onDestroy() override;
  virtual ColliderShape shape() const = 0;
  // Triangles in the object's local space (unscaled), for navigation and mesh bodies.
  virtual void localTriangles(std::vector<vec3>& out) const;
  // World-space triangles with the object's current placement and lossy scale.
  void worldTriangles(std::vector<vec3>& out) const;
  Rigidbody* attachedRigidbody() const;

 private:
  friend class PhysicsWorld;
  PhysicsWorld* physics_ = nullptr;
};

class BoxCollider : public Collider {
 public:
  static void describe(auto& b) {
    b.field("size", &BoxCollider::size)
        .field("center", &BoxCollider::center)
        .field("isTrigger", &BoxCollider::isTrigger);
  }
  vec3 size{1};
  ColliderShape shape() const override;
  void localTriangles(std::vector<vec3>& out) const override;
};

class SphereCollider : public Collider {
 public:
  static void describe(auto& b) {
    b.field("radius", &SphereCollider::radius)
        .field("center", &SphereCollider::center)
        .field("isTrigger", &SphereCollider::isTrigger);
  }
  float radius = 0.5f;
  ColliderShape shape() const override;
  void localTriangles(std::vector<vec3>& out) const override;
};

// Upright capsule; height includes both caps.
class CapsuleCollider : public Collider {
 public:
  static void describe(auto& b) {
    b.field("radius", &CapsuleCollider::radius)
        .field("height", &CapsuleCollider::height)
        .field("center", &CapsuleCollider::center)
        .field("isTrigger", &CapsuleCollider::isTrigger);
  }
  float radius = 0.5f;
  float height = 2;
  ColliderShape shape() const override;
  void localTriangles(std::vector<vec3>& out) const override;
};

// Static level geometry as a triangle mesh: the listed boxes (centre and size pairs in
// the object's space) or, with none listed, the primitive of the object's MeshRenderer
// (unit box, 10 × 10 plane, unit-diameter sphere, capsule and cylinder of height 2).
// Always static, even under a Rigidbody.
class MeshCollider : public Collider {
 public:
  static void describe(auto& b) {
    b.field("boxCenters", &MeshCollider::boxCenters)
        .field("boxSizes", &MeshCollider::boxSizes)
        .field("isTrigger", &MeshCollider::isTrigger);
  }
  std::vector<vec3> boxCenters;
  std::vector<vec3> boxSizes;
  // Explicit triangles (object space, three points each); take precedence when set.
  void setTriangles(std::vector<vec3> tris);
  ColliderShape shape() const override;
  void localTriangles(std::vector<vec3>& out) const override;

 private:
  std::vector<vec3> explicit_;
  uint32_t version_ = 0;
};

enum class ForceMode { Force, Impulse, VelocityChange, Acceleration };

// A simulated body made of the non-trigger colliders on the same object.
class Rigidbody : public Component {
 public:
  static void describe(auto& b) {
    b.field("mass", &Rigidbody::mass)
        .field("isKinematic", &Rigidbody::isKinematic)
        .field("useGravity", &Rigidbody::useGravity)
        .field("drag", &Rigidbody::drag)
        .field("angularDrag", &Rigidbody::angularDrag)
        .field("freezeRotation", &Rigidbody::freezeRotation);
  }
  ~Rigidbody() override;
  float mass = 1;
  bool isKinematic = false;
  bool useGravity = true;
  float drag = 0;
  float angularDrag = 0.05f;
  bool freezeRotation = false;

  void create() override;
  void onDestroy() override;

  // World axes. Impulse: velocity += force / mass; VelocityChange: velocity += force;
  // Force and Acceleration act over the next physics step.
  void addForce(vec3 force, ForceMode mode = ForceMode::Force);
  vec3 velocity() const;
  void setVelocity(vec3 v);
  vec3 angularVelocity() const;
  void setAngularVelocity(vec3 w);
  bool isSleeping() const;

 private:
  friend class PhysicsWorld;
  PhysicsWorld* physics_ = nullptr;
  physics_detail::Body* body_ = nullptr;
  // Held until the body exists (same frame as creation).
  vec3 velocity_{0}, angularVelocity_{0}, force_{0};
};

struct RayHit {
  vec3 point{0};
  vec3 normal{0};
  float distance = 0;
  GameObject* object = nullptr;  // the object carrying the hit collider
  Collider* collider = nullptr;
  Rigidbody* rigidbody = nullptr;  // the body the collider belongs to, if simulated
};

// Which colliders a query skips besides the layer mask.
// The objects a ray skips: the usual one or two kept in place, so that the filters the
// steps build each frame allocate nothing; past four they move to the heap.
class IgnoreList {
 public:
  IgnoreList() = default;
  IgnoreList(std::initializer_list<const GameObject*> l) {
    for (auto* o : l) push_back(o);
  }
  void push_back(const GameObject* o) {
    if (more_.empty() && n_ < kInPlace) {
      inPlace_[n_++] = o;
      return;
    }
    if (more_.empty()) more_.assign(inPlace_, inPlace_ + n_);
    more_.push_back(o);
    ++n_;
  }
  void clear() {
    n_ = 0;
    more_.clear();
  }
  bool empty() const { return n_ == 0; }
  size_t size() const { return n_; }
  const GameObject* const* begin() const { return more_.empty() ? inPlace_ : more_.data(); }
  const GameObject* const* end() const { return begin() + n_; }

 private:
  static constexpr size_t kInPlace = 4;
  const GameObject* inPlace_[kInPlace] = {};
  size_t n_ = 0;
  std::vector<const GameObject*> more_;
};

struct RayFilter {
  // These objects and everything below them (a shooter's own parts).
  IgnoreList ignore;
  std::vector<std::string> ignoreTags;
  std::function<bool(const GameObject&)> accept;  // optional, false skips
  // Skips what moves: simulated bodies and the colliders riding on them.
  bool skipMoving = false;
  bool skips(const GameObject& o) const;
};

// The simulation: one Bullet world for the scene's colliders and bodies.
class PhysicsWorld : public System {
 public:
  static constexpr SystemSlot kSlot = SystemSlot::Physics;
  static constexpr float kMaxRayDistance = 1e5f;

  explicit PhysicsWorld(World& w);
  ~PhysicsWorld() override;

  // Pushes moved objects into the simulation, steps it by exactly dt, writes the
  // simulated bodies back to their objects.
  void fixedStep(double dt) override;
  // The first half of a step: object placement into bodies (for queries right after
  // teleporting something in the same frame).
  void syncTransforms();

  vec3 gravity() const;
  void setGravity(vec3 g);
  // Bodies on these two layers pass through each other.
  void ignoreLayerCollision(int a, int b, bool ignore = true);
  bool layersCollide(int a, int b) const;

  bool raycast(vec3 origin, vec3 dir, float maxDist, RayHit& hit, uint32_t layerMask = ~0u,
               bool hitTriggers = false, const RayFilter* filter = nullptr);
  // Every collider along the ray once (its nearest hit), nearest first.
  std::vector<RayHit> raycastAll(vec3 origin, vec3 dir, float maxDist, uint32_t layerMask = ~0u,
                                 bool hitTriggers = false, const RayFilter* filter = nullptr);
  bool linecast(vec3 from, vec3 to, RayHit& hit, uint32_t layerMask = ~0u, bool hitTriggers = false,
                const RayFilter* filter = nullptr);
  // Objects whose colliders touch the sphere, each once.
  std::vector<GameObject*> overlapSphere(vec3 center, float radius, uint32_t layerMask = ~0u,
                                         bool hitTriggers = false, const RayFilter* filter = nullptr);

  // For benchmarks and diagnostics.
  btDiscreteDynamicsWorld* bulletWorld();
  size_t bodyCount() const;

  // Triangles of the static, non-trigger colliders on active objects in the layer mask
  // (objects under a Rigidbody are left out: they move). Reads the scene directly, so
  // it works before the colliders' creation steps have run.
  static void collectStaticGeometry(World& w, uint32_t layerMask, std::vector<vec3>& tris);

 private:
  friend class Collider;
  friend class Rigidbody;
  struct Impl;
  void add(Collider& c);
  void remove(Collider& c);
  void add(Rigidbody& r);
  void remove(Rigidbody& r);
  void flush();
  World& world_;
  std::unique_ptr<Impl> impl_;
};

// Unit-size primitives as drawn by MeshRenderer, as triangle lists.
void primitiveTriangles(const std::string& mesh, std::vector<vec3>& out);
void boxTriangles(vec3 center, vec3 size, std::vector<vec3>& out);

}  // namespace tz
