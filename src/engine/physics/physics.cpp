#include "engine/physics/physics.h"

#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cmath>

#include "engine/portable_math.h"

namespace tz {
namespace physics_detail {

// Rigidbody settings that are baked into the btRigidBody when it is built. sync compares this copy
// with the component and rebuilds on a difference, so a new setting must be added both here and in
// paramsOf.
struct RbParams {
  float mass, drag, angularDrag;
  bool isKinematic, useGravity, freezeRotation, enabled;
  bool operator==(const RbParams&) const = default;
};

struct Body {
  Entry* entry = nullptr;
  GameObject* object = nullptr;
  Rigidbody* rb = nullptr;  // set for the simulated body of an object
  std::vector<Collider*> parts;
  std::vector<ColliderShape> applied;
  RbParams rbApplied{};
  bool compound = false, trigger = false, dynamic = false, inWorld = false;
  bool moves = false;  // simulated, or riding on a simulated object
  std::unique_ptr<btTriangleMesh> mesh;
  std::vector<std::unique_ptr<btCollisionShape>> children;
  std::unique_ptr<btCollisionShape> shape;
  std::unique_ptr<btCollisionObject> co;
  // The world's count of placement changes when the body last took its object's place:
  // a body whose object and parents have not moved since is left alone.
  uint64_t placedAt = 0;
  vec3 scale{1};
  vec3 offset{0};  // collider centre (scaled) for single-collider bodies
  // Position in Impl::bodies, which lets destroyBodies remove a body without searching.
  size_t index = 0;
};

struct Entry {
  GameObject* object = nullptr;
  Rigidbody* rb = nullptr;
  std::vector<Collider*> colliders;
  std::vector<std::unique_ptr<Body>> bodies;
  // Set while the entry is queued in Impl::dirty, so that it is queued once.
  bool dirty = false;
};

}  // namespace physics_detail

using physics_detail::Body;
using physics_detail::Entry;
using physics_detail::RbParams;

namespace {

inline btVector3 bt(vec3 v) { return {v.x, v.y, v.z}; }
inline vec3 tzv(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
inline btQuaternion bt(quat q) { return {q.x, q.y, q.z, q.w}; }
// The quat constructor takes w first, while Bullet's takes it last.
inline quat tzq(const btQuaternion& q) { return quat(q.w(), q.x(), q.y(), q.z()); }

// A layer outside 0 to 31 counts as layer 0, which also keeps the shift within the width of the
// type.
inline uint32_t layerBit(int layer) { return (layer >= 0 && layer < 32) ? (1u << layer) : 1u; }
inline int layerIndex(int layer) { return (layer >= 0 && layer < 32) ? layer : 0; }

// World placement composed from local values, the same way for bodies and navigation.
void worldPose(const GameObject& o, vec3& pos, quat& rot, vec3& scale) {
  const GameObject* stack[64];
  int n = 0;
  for (const GameObject* p = &o; p && n < 64; p = p->parent()) stack[n++] = p;
  pos = vec3(0);
  rot = quat(1, 0, 0, 0);
  scale = vec3(1);
  for (int i = n - 1; i >= 0; --i) {
    const GameObject* p = stack[i];
    pos = pos + rot * (scale * p->localPosition());
    rot = rot * p->localRotation();
    scale = scale * p->localScale();
  }
  rot = glm::normalize(rot);
}

uint64_t placementCount(const GameObject& o) { return o.world().placementChanges(); }

bool activeChain(const GameObject& o) {
  for (const GameObject* p = &o; p; p = p->parent())
    if (!p->activeSelf() || p->destroyed()) return false;
  return true;
}

// Every change of placement, parent, activity or destruction stamps its object, so a
// look at the stamps up the chain tells whether anything the body follows has moved.
bool movedSince(const GameObject& o, uint64_t placedAt) {
  for (const GameObject* p = &o; p; p = p->parent())
    if (p->movedAt() > placedAt) return true;
  return false;
}

// Drag as a fraction of velocity lost per second over the fixed step, as Bullet wants it.
float dampingFor(float drag) {
  if (drag <= 0) return 0;
  double dt = Clock::kFixedStep;
  return float(std::clamp(1.0 - pmath::pow(1.0 + drag * dt, -1.0 / dt), 0.0, 1.0));
}

RbParams paramsOf(const Rigidbody& r) {
  return {r.mass, r.drag, r.angularDrag, r.isKinematic, r.useGravity, r.freezeRotation, r.enabled};
}

// A box, sphere or capsule of the collider's size at this scale. Given `at`, the old shape
// of the same kind, it is built in that shape's place: a body resized by game code keeps
// its shape object, and no allocation happens.
template <class S, class... A>
btCollisionShape* construct(btCollisionShape* at, A... a) {
  if (!at) return new S(a...);
  // The cast and the reuse of the memory both need the old shape to be exactly an S. sync ensures
  // this by queueing a rebuild for a changed collider before it tries reshape.
  static_cast<S*>(at)->~S();
  return new (at) S(a...);
}
btCollisionShape* primitiveShape(const ColliderShape& s, vec3 scale, btCollisionShape* at) {
  // Mirrored objects have negative scale, while Bullet needs positive sizes. The 1e-3 floors below
  // keep a collider flattened to zero from becoming a degenerate shape.
  vec3 as = glm::abs(scale);
  switch (s.kind) {
    case ColliderShape::Box:
      return construct<btBoxShape>(at, bt(glm::max(glm::abs(s.dims) * as * 0.5f, vec3(1e-3f))));
    case ColliderShape::Sphere:
      // Bullet's sphere has a single radius, so the largest axis scale decides and uneven scaling
      // gives a sphere, not an ellipsoid.
      return construct<btSphereShape>(at, std::max(s.dims.x * std::max({as.x, as.y, as.z}), 1e-3f));
    case ColliderShape::Capsule: {
      float r = std::max(s.dims.x * std::max(as.x, as.z), 1e-3f);
      float h = s.dims.y * as.y;
      // btCapsuleShape takes the distance between the cap centres, not the full height. Height 2
      // with radius 0.5 gives 1, and a height below two radii gives 0, which acts as a sphere.
      return construct<btCapsuleShape>(at, r, std::max(h - 2 * r, 0.0f));
    }
    case ColliderShape::Mesh:
      break;
  }
  return nullptr;
}

std::unique_ptr<btCollisionShape> makeShape(const Collider& c, const ColliderShape& s, vec3 scale,
                                            std::unique_ptr<btTriangleMesh>* meshOut) {
  if (s.kind != ColliderShape::Mesh)
    return std::unique_ptr<btCollisionShape>(primitiveShape(s, scale, nullptr));
  std::vector<vec3> tris;
  c.localTriangles(tris);
  // A null result means there is nothing to collide with, or the caller has no place to keep a
  // mesh. rebuild then puts an empty shape in its place.
  if (tris.size() < 3 || !meshOut) return nullptr;
  auto mesh = std::make_unique<btTriangleMesh>();
  // Scale is baked into the vertices, which is why a rescaled mesh collider has to be rebuilt. The
  // last argument turns off the search for duplicate vertices.
  for (size_t i = 0; i + 2 < tris.size(); i += 3)
    mesh->addTriangle(bt(tris[i] * scale), bt(tris[i + 1] * scale), bt(tris[i + 2] * scale), false);
  // The shape refers to the triangle data without owning it, so the mesh is handed to the caller,
  // who must keep it as long as the shape.
  auto shape = std::make_unique<btBvhTriangleMeshShape>(mesh.get(), true);
  *meshOut = std::move(mesh);
  return shape;
}

// Skips what the caller filters out: layers, triggers, destroyed objects, ignore lists.
struct Filtering {
  uint32_t mask;
  bool triggers;
  const RayFilter* filter;
  bool pass(const btCollisionObject* co) const {
    auto* b = static_cast<const Body*>(co->getUserPointer());
    // An object with no Body behind it, such as the probe of overlapSphere, is no result.
    if (!b) return false;
    const GameObject* o = b->object;
    if (!(mask & layerBit(o->layer))) return false;
    if (b->trigger && !triggers) return false;
    if (o->destroyed()) return false;
    if (filter && filter->skipMoving && b->moves) return false;
    // The filter's own test comes last because it may walk the parent chain and call game code.
    return !filter || !filter->skips(*o);
  }
};

Collider* partOf(const Body& b, int part) {
  if (b.parts.empty()) return nullptr;
  // For a compound, Bullet reports the child index where it would report a triangle index, and
  // children are added in the order of parts. For a lone collider the number may be a real
  // triangle index, so it is ignored.
  if (b.compound) return (part >= 0 && size_t(part) < b.parts.size()) ? b.parts[size_t(part)] : nullptr;
  return b.parts[0];
}

struct ClosestCallback : btCollisionWorld::ClosestRayResultCallback {
  ClosestCallback(const btVector3& from, const btVector3& to, Filtering f)
      : ClosestRayResultCallback(from, to), f(f) {}
  bool needsCollision(btBroadphaseProxy* proxy) const override {
    return f.pass(static_cast<const btCollisionObject*>(proxy->m_clientObject));
  }
  btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorld) override {
    // Bullet reports a hit here when it is nearer than the best so far, so the last value stored
    // belongs to the closest hit.
    part = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
    return ClosestRayResultCallback::addSingleResult(r, normalInWorld);
  }
  Filtering f;
  int part = -1;
};

struct AllCallback : btCollisionWorld::AllHitsRayResultCallback {
  AllCallback(const btVector3& from, const btVector3& to, Filtering f)
      : AllHitsRayResultCallback(from, to), f(f) {}
  bool needsCollision(btBroadphaseProxy* proxy) const override {
    return f.pass(static_cast<const btCollisionObject*>(proxy->m_clientObject));
  }
  btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorld) override {
    // Grows by one with each hit the base class records, so parts[i] goes with
    // m_collisionObjects[i].
    parts.push_back(r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1);
    return AllHitsRayResultCallback::addSingleResult(r, normalInWorld);
  }
  Filtering f;
  std::vector<int> parts;
};

struct OverlapCallback : btCollisionWorld::ContactResultCallback {
  OverlapCallback(const btCollisionObject* self, Filtering f) : self(self), f(f) {}
  bool needsCollision(btBroadphaseProxy* proxy) const override {
    return f.pass(static_cast<const btCollisionObject*>(proxy->m_clientObject));
  }
  btScalar addSingleResult(btManifoldPoint&, const btCollisionObjectWrapper* a, int, int,
                           const btCollisionObjectWrapper* b, int, int) override {
    // The probe can come as either of the two objects, so the one that is not self is the result.
    const btCollisionObject* other =
        a->getCollisionObject() == self ? b->getCollisionObject() : a->getCollisionObject();
    // Contacts arrive per point, and one object may have several colliders. The search keeps each
    // object in the list once.
    if (auto* body = static_cast<const Body*>(other->getUserPointer()))
      if (std::find(out.begin(), out.end(), body->object) == out.end()) out.push_back(body->object);
    return 0;
  }
  const btCollisionObject* self;
  Filtering f;
  std::vector<GameObject*> out;
};

}  // namespace

bool RayFilter::skips(const GameObject& o) const {
  if (!ignoreTags.empty() && std::find(ignoreTags.begin(), ignoreTags.end(), o.tag) != ignoreTags.end())
    return true;
  // Ignoring an object ignores everything below it, since the walk goes up through the parents.
  // The tag test above looks at the object alone.
  if (!ignore.empty())
    for (const GameObject* p = &o; p; p = p->parent())
      if (std::find(ignore.begin(), ignore.end(), p) != ignore.end()) return true;
  return accept && !accept(o);
}

// Bullet asks this when two bounds start to overlap. A custom callback replaces the default group
// and mask test, so that test is repeated first. Without it static bodies would pair with each
// other.
struct LayerFilter : btOverlapFilterCallback {
  const uint32_t* matrix = nullptr;
  bool needBroadphaseCollision(btBroadphaseProxy* a, btBroadphaseProxy* b) const override {
    if (!(a->m_collisionFilterGroup & b->m_collisionFilterMask) ||
        !(b->m_collisionFilterGroup & a->m_collisionFilterMask))
      return false;
    auto* ba = static_cast<const Body*>(static_cast<btCollisionObject*>(a->m_clientObject)->getUserPointer());
    auto* bb = static_cast<const Body*>(static_cast<btCollisionObject*>(b->m_clientObject)->getUserPointer());
    if (!ba || !bb) return true;
    // Row a, bit b. Either order of the pair gives the same answer because ignoreLayerCollision
    // writes both rows.
    return (matrix[layerIndex(ba->object->layer)] >> layerIndex(bb->object->layer)) & 1u;
  }
};

// Bullet lays out and touches its pools whole when the world is made (at a level's first
// load): 4,096 contact manifolds were 3.6 MB and about 3 ms of that frame. A level keeps far
// fewer touching pairs at once; past the pool Bullet takes more from the heap.
static btDefaultCollisionConstructionInfo poolSizes() {
  btDefaultCollisionConstructionInfo info;
  info.m_defaultMaxPersistentManifoldPoolSize = 1024;
  info.m_defaultMaxCollisionAlgorithmPoolSize = 1024;
  return info;
}

struct PhysicsWorld::Impl {
  btDefaultCollisionConfiguration config{poolSizes()};
  btCollisionDispatcher dispatcher{&config};
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
  LayerFilter layerFilter;
  uint32_t layerMatrix[32];
  std::unordered_map<GameObject*, std::unique_ptr<Entry>> entries;
  std::vector<Body*> bodies;
  std::vector<Entry*> dirty;

  Impl() {
    std::fill(std::begin(layerMatrix), std::end(layerMatrix), ~0u);
    layerFilter.matrix = layerMatrix;
    world.getPairCache()->setOverlapFilterCallback(&layerFilter);
    world.setGravity(btVector3(0, -9.81f, 0));
    // Only moving things need new bounds each step; moved statics are updated by hand.
    world.setForceUpdateAllAabbs(false);
    // A moving body's leaf in the broadphase tree reaches ahead by its own size in the
    // way it moves, so a walking capsule leaves it every few steps, not every step: each
    // leaving costs a tree update and a pair search (in a crowd of 1024, a sixth of a frame).
    broadphase.m_prediction = 1;
  }
  ~Impl() {
    for (auto& [o, e] : entries)
      for (auto& b : e->bodies) {
        setInWorld(*b, false);
        if (b->rb) b->rb->body_ = nullptr;
      }
  }

  Entry& entryFor(GameObject& o) {
    auto& slot = entries[&o];
    if (!slot) {
      slot = std::make_unique<Entry>();
      slot->object = &o;
    }
    return *slot;
  }
  void markDirty(Entry& e) {
    if (e.dirty) return;
    e.dirty = true;
    dirty.push_back(&e);
  }

  void setInWorld(Body& b, bool on) {
    if (b.inWorld == on || !b.co) return;
    b.inWorld = on;
    if (on) {
      if (b.rb) {
        world.addRigidBody(static_cast<btRigidBody*>(b.co.get()));
      } else {
        world.addCollisionObject(b.co.get(), btBroadphaseProxy::StaticFilter,
                                 btBroadphaseProxy::AllFilter ^ btBroadphaseProxy::StaticFilter);
        // Asleep, as the world puts its static rigid bodies: the step then leaves their
        // bounds alone (the sync renews them when game code moves one). Their bounds
        // take the contact margin now, as the first step would have given them.
        world.updateSingleAabb(b.co.get());
        b.co->setActivationState(ISLAND_SLEEPING);
      }
    } else if (b.rb) {
      world.removeRigidBody(static_cast<btRigidBody*>(b.co.get()));
    } else {
      world.removeCollisionObject(b.co.get());
    }
  }

  btTransform bodyTransform(const Body& b) const {
    vec3 pos, scale;
    quat rot;
    worldPose(*b.object, pos, rot, scale);
    return btTransform(bt(rot), bt(pos + rot * b.offset));
  }

  void destroyBodies(Entry& e) {
    for (auto& b : e.bodies) {
      setInWorld(*b, false);
      if (b->rb) {
        // Velocity survives a rebuild; a kinematic body's (derived from teleports too) does not.
        auto* body = static_cast<btRigidBody*>(b->co.get());
        b->rb->velocity_ = b->dynamic ? tzv(body->getLinearVelocity()) : vec3(0);
        b->rb->angularVelocity_ = b->dynamic ? tzv(body->getAngularVelocity()) : vec3(0);
        b->rb->body_ = nullptr;
      }
      // The last body moves into the freed slot and takes over its index: removing slot 1 of 4
      // puts the body from slot 3 there. This also works when the removed body is the last one.
      // The order of bodies is not kept.
      Body* last = bodies.back();
      last->index = b->index;
      bodies[b->index] = last;
      bodies.pop_back();
    }
    e.bodies.clear();
  }

  void addBody(Entry& e, std::unique_ptr<Body> b) {
    b->entry = &e;
    b->co->setUserPointer(b.get());
    b->index = bodies.size();
    bodies.push_back(b.get());
    b->placedAt = placementCount(*b->object);
    const bool active = activeChain(*b->object);
    bool enabled = b->rb ? b->rb->enabled : (!b->parts.empty() && b->parts[0]->enabled);
    setInWorld(*b, active && enabled);
    e.bodies.push_back(std::move(b));
  }

  void rebuild(Entry& e) {
    // Must come first: it saves the old velocities into the Rigidbody, and buildRigidbody reads
    // them from there.
    destroyBodies(e);
    GameObject& o = *e.object;
    vec3 pos, scale;
    quat rot;
    worldPose(o, pos, rot, scale);
    std::vector<Collider*> rest;
    if (e.rb) {
      auto b = std::make_unique<Body>();
      b->object = &o;
      b->rb = e.rb;
      b->moves = true;
      b->scale = scale;
      for (Collider* c : e.colliders) {
        ColliderShape s = c->shape();
        // Enabled solid primitives become parts of the simulated body. Triggers, meshes and
        // disabled colliders each get a separate body, and a disabled one stays out of the world
        // while sync keeps watching its settings.
        if (c->enabled && !s.isTrigger && s.kind != ColliderShape::Mesh) {
          b->parts.push_back(c);
          b->applied.push_back(s);
        } else {
          rest.push_back(c);
        }
      }
      buildRigidbody(*b, pos, rot);
      addBody(e, std::move(b));
    } else {
      rest = e.colliders;
    }
    // Colliders that ride on a simulated object without being part of it only answer queries.
    bool follower = e.rb || o.getComponentInParent<Rigidbody>();
    for (Collider* c : rest) {
      auto b = std::make_unique<Body>();
      b->object = &o;
      b->moves = follower;
      b->scale = scale;
      b->parts = {c};
      b->applied = {c->shape()};
      const ColliderShape& s = b->applied[0];
      b->shape = makeShape(*c, s, scale, &b->mesh);
      b->co = std::make_unique<btCollisionObject>();
      b->trigger = s.isTrigger;
      // The centre goes into the body's transform instead of its shape, so the collision object
      // sits at the collider's centre and not at the object's origin.
      b->offset = s.center * scale;
      if (b->shape) {
        b->co->setCollisionShape(b->shape.get());
      } else {
        // Nothing to collide with (an empty mesh): keep the body for change detection only.
        b->children.push_back(std::make_unique<btEmptyShape>());
        b->co->setCollisionShape(b->children.back().get());
      }
      int flags = btCollisionObject::CF_STATIC_OBJECT;
      // Without contact response an object still answers queries but pushes nothing, so a rider
      // does not collide with the body that carries it.
      if (s.isTrigger || follower || !b->shape) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
      b->co->setCollisionFlags(flags);
      b->co->setFriction(0.6f);
      b->co->setWorldTransform(btTransform(bt(rot), bt(pos + rot * b->offset)));
      addBody(e, std::move(b));
    }
  }

  void buildRigidbody(Body& b, vec3 pos, quat rot) {
    Rigidbody& r = *b.rb;
    b.rbApplied = paramsOf(r);
    b.dynamic = !r.isKinematic;
    vec3 scale = b.scale;
    // A lone collider at the origin can serve as the body's shape directly. Any other centre needs
    // a compound, which keeps the body's origin on the object's origin, where writeBack expects
    // it.
    if (b.parts.size() == 1 && b.applied[0].center == vec3(0)) {
      b.shape = makeShape(*b.parts[0], b.applied[0], scale, nullptr);
    } else if (b.parts.empty()) {
      b.shape = std::make_unique<btEmptyShape>();
    } else {
      auto comp = std::make_unique<btCompoundShape>(true, int(b.parts.size()));
      for (size_t i = 0; i < b.parts.size(); ++i) {
        b.children.push_back(makeShape(*b.parts[i], b.applied[i], scale, nullptr));
        btTransform t = btTransform::getIdentity();
        t.setOrigin(bt(b.applied[i].center * scale));
        comp->addChildShape(t, b.children.back().get());
      }
      b.compound = true;
      b.shape = std::move(comp);
    }
    // Bullet treats mass 0 as immovable, which suits a kinematic body. The floor keeps a dynamic
    // one from falling into that case.
    float mass = b.dynamic ? std::max(r.mass, 1e-4f) : 0.0f;
    btVector3 inertia(0, 0, 0);
    // With no colliders the inertia stays zero, which Bullet takes as a body that cannot be
    // turned.
    if (b.dynamic && !b.parts.empty()) b.shape->calculateLocalInertia(mass, inertia);
    btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, b.shape.get(), inertia);
    info.m_startWorldTransform = btTransform(bt(rot), bt(pos));
    info.m_friction = 0.6f;
    info.m_linearDamping = dampingFor(r.drag);
    info.m_angularDamping = dampingFor(r.angularDrag);
    auto body = std::make_unique<btRigidBody>(info);
    if (b.dynamic) {
      // Adding a body to the world gives it the world's gravity unless this flag is set, so the
      // flag must be in place before addBody runs.
      if (!r.useGravity) {
        body->setFlags(body->getFlags() | BT_DISABLE_WORLD_GRAVITY);
        body->setGravity(btVector3(0, 0, 0));
      }
      if (r.freezeRotation) body->setAngularFactor(0);
      body->setLinearVelocity(bt(r.velocity_));
      body->setAngularVelocity(bt(r.angularVelocity_));
      // Force parked while there was no body is applied once and then cleared, so that the next
      // rebuild does not apply it again.
      if (r.force_ != vec3(0)) body->applyCentralForce(bt(r.force_));
      r.force_ = vec3(0);
      // Pushes in this game are strong: sweep small fast bodies so they do not tunnel.
      btVector3 lo, hi;
      b.shape->getAabb(btTransform::getIdentity(), lo, hi);
      btVector3 ext = hi - lo;
      float minExt = std::min({ext.x(), ext.y(), ext.z()});
      if (minExt > 0 && !b.parts.empty()) {
        // For a thinnest side of 0.2, the sweep starts when a step moves the body more than 0.1,
        // using a sphere of radius 0.08 that fits inside the shape.
        body->setCcdMotionThreshold(minExt * 0.5f);
        body->setCcdSweptSphereRadius(minExt * 0.4f);
      }
    } else {
      body->setCollisionFlags(body->getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
      // Bullet needs a kinematic body kept awake, or moves made by game code would go unnoticed.
      body->setActivationState(DISABLE_DEACTIVATION);
    }
    b.co = std::move(body);
    r.body_ = &b;
  }

  // An object leaving the world takes its bodies with it: nothing is rebuilt for the
  // colliders it still has, which go in the same pass.
  void dropLeaving(std::unordered_map<GameObject*, std::unique_ptr<Entry>>::iterator it) {
    Entry& e = *it->second;
    // Taken out of the queue first, because the entry may be freed below and flush would then
    // follow a dangling pointer.
    if (e.dirty) {
      dirty.erase(std::remove(dirty.begin(), dirty.end(), &e), dirty.end());
      e.dirty = false;
    }
    destroyBodies(e);
    // The entry stays, without bodies, until the object's last component has been removed.
    if (!e.rb && e.colliders.empty()) entries.erase(it);
  }

  void flush() {
    while (!dirty.empty()) {
      Entry* e = dirty.back();
      dirty.pop_back();
      e->dirty = false;
      // An entry with no components left is rebuilt too: that frees its old bodies before the
      // entry itself is erased.
      rebuild(*e);
      if (!e->rb && e->colliders.empty()) entries.erase(e->object);
    }
  }

  // Settings are read afresh through shape() on each sync, so game code can write plain fields
  // without telling the physics world.
  bool shapeChanged(const Body& b) const {
    for (size_t i = 0; i < b.parts.size(); ++i)
      if (!(b.parts[i]->shape() == b.applied[i])) return true;
    return b.rb && !(paramsOf(*b.rb) == b.rbApplied);
  }

  // A collider of its own (no simulated body) that game code scales, a stretching limb for
  // one, takes its new size in place; anything else is rebuilt.
  bool reshape(Body& b, vec3 scale) {
    // Simulated bodies are refused because their inertia and child offsets depend on scale, meshes
    // because their vertices do, and bodies holding a placeholder because there is no shape to
    // rebuild in place.
    if (b.rb || !b.shape || b.parts.size() != 1 || b.applied[0].kind == ColliderShape::Mesh) return false;
    primitiveShape(b.applied[0], scale, b.shape.get());
    b.scale = scale;
    // The offset has the scale baked in and must follow it. sync then uses it to set the new
    // transform and bounds.
    b.offset = b.applied[0].center * scale;
    // Contacts cached against the old size are dropped, as a rebuild would.
    if (b.inWorld)
      world.getPairCache()->cleanProxyFromPairs(b.co->getBroadphaseHandle(), world.getDispatcher());
    return true;
  }

  void sync() {
    for (size_t i = 0; i < bodies.size(); ++i) {
      Body& b = *bodies[i];
      if (b.entry->dirty) continue;
      if (shapeChanged(b)) {
        markDirty(*b.entry);
        continue;
      }
      if (!movedSince(*b.object, b.placedAt)) continue;
      b.placedAt = placementCount(*b.object);
      const bool active = activeChain(*b.object);
      vec3 pos, scale;
      quat rot;
      worldPose(*b.object, pos, rot, scale);
      if (scale != b.scale && !reshape(b, scale)) {
        markDirty(*b.entry);
        continue;
      }
      bool enabled = b.rb ? b.rb->enabled : b.parts[0]->enabled;
      setInWorld(b, active && enabled);
      btTransform t(bt(rot), bt(pos + rot * b.offset));
      if (!b.rb) {
        b.co->setWorldTransform(t);
        if (b.inWorld) world.updateSingleAabb(b.co.get());
      } else if (!b.dynamic) {
        b.co->setWorldTransform(t);  // the step derives the kinematic velocity from the move
      } else {
        // Teleported by game code: the body jumps, keeping its velocity.
        b.co->setWorldTransform(t);
        b.co->setInterpolationWorldTransform(t);
        b.co->activate(true);
        if (b.inWorld) world.updateSingleAabb(b.co.get());
      }
    }
  }

  void writeBack() {
    for (Body* b : bodies) {
      if (!b->dynamic || !b->inWorld || !b->co->isActive()) continue;
      const btTransform& t = b->co->getWorldTransform();
      GameObject& o = *b->object;
      o.setPosition(tzv(t.getOrigin()));
      o.setRotation(tzq(t.getRotation()));
      // The body is where it put its object: only later moves send it anywhere.
      b->placedAt = placementCount(o);
    }
  }
};

PhysicsWorld::PhysicsWorld(World& w) : world_(w), impl_(std::make_unique<Impl>()) {}

PhysicsWorld::~PhysicsWorld() {
  // Components may outlive the system while the world is torn down.
  for (auto& [o, e] : impl_->entries) {
    // With physics_ cleared, the component's later onDestroy or destructor does not call back into
    // this system.
    if (e->rb) e->rb->physics_ = nullptr;
    for (Collider* c : e->colliders) c->physics_ = nullptr;
  }
}

void PhysicsWorld::add(Collider& c) {
  Entry& e = impl_->entryFor(c.gameObject());
  e.colliders.push_back(&c);
  // No body is built here. Several components added in a row share one rebuild at the next flush.
  impl_->markDirty(e);
}

void PhysicsWorld::remove(Collider& c) {
  auto it = impl_->entries.find(&c.gameObject());
  if (it == impl_->entries.end()) return;
  auto& cs = it->second->colliders;
  cs.erase(std::remove(cs.begin(), cs.end(), &c), cs.end());
  if (c.gameObject().destroyed()) {
    impl_->dropLeaving(it);
    return;
  }
  // Rebuilt now: no body may keep pointing at a collider that is going away.
  impl_->markDirty(*it->second);
  impl_->flush();
}

void PhysicsWorld::add(Rigidbody& r) {
  Entry& e = impl_->entryFor(r.gameObject());
  // A second Rigidbody on the same object is left without a body. remove checks for the same case,
  // so taking that one away does not tear down the first.
  if (e.rb && e.rb != &r) return;  // one simulated body per object
  e.rb = &r;
  impl_->markDirty(e);
}

void PhysicsWorld::remove(Rigidbody& r) {
  auto it = impl_->entries.find(&r.gameObject());
  if (it == impl_->entries.end() || it->second->rb != &r) return;
  // The Body still points to r until destroyBodies runs below and stores the last velocity in it,
  // so r must be alive during this call.
  it->second->rb = nullptr;
  if (r.gameObject().destroyed()) {
    impl_->dropLeaving(it);
  } else {
    impl_->markDirty(*it->second);
    impl_->flush();
  }
  r.body_ = nullptr;
}

void PhysicsWorld::flush() { impl_->flush(); }

void PhysicsWorld::syncTransforms() {
  // The first flush builds bodies for new components, sync moves bodies and queues the changed
  // ones, and the second flush rebuilds those before anything reads the world.
  impl_->flush();
  impl_->sync();
  impl_->flush();
}

void PhysicsWorld::fixedStep(double dt) {
  syncTransforms();
  // With zero substeps Bullet advances by exactly dt in one go, instead of cutting time into its
  // own fixed steps. A dt of 0 still syncs the bodies.
  if (dt > 0) impl_->world.stepSimulation(btScalar(dt), 0);
  impl_->writeBack();
}

vec3 PhysicsWorld::gravity() const { return tzv(impl_->world.getGravity()); }
void PhysicsWorld::setGravity(vec3 g) { impl_->world.setGravity(bt(g)); }

void PhysicsWorld::ignoreLayerCollision(int a, int b, bool ignore) {
  int ia = layerIndex(a), ib = layerIndex(b);
  if (ignore) {
    // Both rows are written to keep the matrix symmetric. For layers 3 and 5, bit 5 of row 3 and
    // bit 3 of row 5 are cleared.
    impl_->layerMatrix[ia] &= ~(1u << ib);
    impl_->layerMatrix[ib] &= ~(1u << ia);
  } else {
    impl_->layerMatrix[ia] |= 1u << ib;
    impl_->layerMatrix[ib] |= 1u << ia;
  }
}

bool PhysicsWorld::layersCollide(int a, int b) const {
  return (impl_->layerMatrix[layerIndex(a)] >> layerIndex(b)) & 1u;
}

bool PhysicsWorld::raycast(vec3 origin, vec3 dir, float maxDist, RayHit& hit, uint32_t layerMask,
                           bool hitTriggers, const RayFilter* filter) {
  float len = glm::length(dir);
  // Written as negated comparisons so that NaN is rejected along with zero and negative values. On
  // any miss hit is left untouched.
  if (!(len > 1e-12f) || !(maxDist > 0)) return false;
  // Picks up added and removed components. Objects moved since the last syncTransforms are still
  // found at their old place.
  if (!impl_->dirty.empty()) impl_->flush();
  // An infinite distance times a zero direction component would be NaN, so the ray is cut to a
  // finite length.
  maxDist = std::min(maxDist, kMaxRayDistance);
  dir /= len;
  btVector3 from = bt(origin), to = bt(origin + dir * maxDist);
  ClosestCallback cb(from, to, {layerMask, hitTriggers, filter});
  impl_->world.rayTest(from, to, cb);
  if (!cb.hasHit()) return false;
  auto* b = static_cast<const Body*>(cb.m_collisionObject->getUserPointer());
  hit.point = tzv(cb.m_hitPointWorld);
  hit.normal = glm::normalize(tzv(cb.m_hitNormalWorld));
  // The fraction refers to the shortened ray: 0.25 of a 40 unit ray is a distance of 10.
  hit.distance = cb.m_closestHitFraction * maxDist;
  hit.object = b->object;
  hit.collider = partOf(*b, cb.part);
  hit.rigidbody = b->rb;
  return true;
}

std::vector<RayHit> PhysicsWorld::raycastAll(vec3 origin, vec3 dir, float maxDist, uint32_t layerMask,
                                             bool hitTriggers, const RayFilter* filter) {
  std::vector<RayHit> out;
  float len = glm::length(dir);
  if (!(len > 1e-12f) || !(maxDist > 0)) return out;
  if (!impl_->dirty.empty()) impl_->flush();
  maxDist = std::min(maxDist, kMaxRayDistance);
  dir /= len;
  btVector3 from = bt(origin), to = bt(origin + dir * maxDist);
  AllCallback cb(from, to, {layerMask, hitTriggers, filter});
  impl_->world.rayTest(from, to, cb);
  for (int i = 0; i < cb.m_collisionObjects.size(); ++i) {
    auto* b = static_cast<const Body*>(cb.m_collisionObjects[i]->getUserPointer());
    RayHit h;
    h.point = tzv(cb.m_hitPointWorld[i]);
    h.normal = glm::normalize(tzv(cb.m_hitNormalWorld[i]));
    h.distance = cb.m_hitFractions[i] * maxDist;
    h.object = b->object;
    h.collider = partOf(*b, cb.parts[size_t(i)]);
    h.rigidbody = b->rb;
    // A mesh reports every triangle it crosses; keep each collider's nearest.
    auto same = std::find_if(out.begin(), out.end(), [&](const RayHit& o) {
      return o.object == h.object && o.collider == h.collider;
    });
    if (same == out.end())
      out.push_back(h);
    else if (h.distance < same->distance)
      *same = h;
  }
  // Bullet does not deliver hits by distance, so they are sorted here with the nearest first.
  std::sort(out.begin(), out.end(), [](const RayHit& a, const RayHit& b) { return a.distance < b.distance; });
  return out;
}

bool PhysicsWorld::linecast(vec3 from, vec3 to, RayHit& hit, uint32_t layerMask, bool hitTriggers,
                            const RayFilter* filter) {
  vec3 d = to - from;
  float len = glm::length(d);
  // Two points closer than 1e-6 give no usable direction, so the result is a miss.
  if (!(len > 1e-6f)) return false;
  return raycast(from, d / len, len, hit, layerMask, hitTriggers, filter);
}

std::vector<GameObject*> PhysicsWorld::overlapSphere(vec3 center, float radius, uint32_t layerMask,
                                                     bool hitTriggers, const RayFilter* filter) {
  if (!(radius > 0)) return {};
  if (!impl_->dirty.empty()) impl_->flush();
  btSphereShape shape(radius);
  // The probe is not added to the world: contactTest checks it against the bodies there and leaves
  // the simulation unchanged.
  btCollisionObject probe;
  probe.setCollisionShape(&shape);
  probe.setWorldTransform(btTransform(btQuaternion::getIdentity(), bt(center)));
  OverlapCallback cb(&probe, {layerMask, hitTriggers, filter});
  impl_->world.contactTest(&probe, cb);
  return cb.out;
}

btDiscreteDynamicsWorld* PhysicsWorld::bulletWorld() { return &impl_->world; }
size_t PhysicsWorld::bodyCount() const { return impl_->bodies.size(); }

void PhysicsWorld::collectStaticGeometry(World& w, uint32_t layerMask, std::vector<vec3>& tris) {
  for (Collider* c : w.findComponents<Collider>()) {
    if (!c->enabled || c->isTrigger) continue;
    const GameObject& o = c->gameObject();
    // Anything on or below a Rigidbody may move, so it is not static geometry. Triangles come from
    // the components and not from Bullet, so no flush is needed.
    if (!(layerMask & layerBit(o.layer)) || o.getComponentInParent<Rigidbody>()) continue;
    c->worldTriangles(tris);
  }
}

// ---- components ----

Collider::~Collider() {
  if (physics_) physics_->remove(*this);
}

void Collider::create() {
  // A repeated call must not register the collider twice, as add does not look for duplicates.
  if (physics_) return;
  physics_ = &world().system<PhysicsWorld>();
  physics_->add(*this);
}

void Collider::onDestroy() {
  if (!physics_) return;
  PhysicsWorld* p = physics_;
  // Cleared before remove, so that the destructor finds null and does not remove the collider a
  // second time.
  physics_ = nullptr;
  p->remove(*this);
}

void Collider::localTriangles(std::vector<vec3>&) const {}

void Collider::worldTriangles(std::vector<vec3>& out) const {
  vec3 pos, scale;
  quat rot;
  worldPose(gameObject(), pos, rot, scale);
  size_t first = out.size();
  localTriangles(out);
  // Starts at first so that triangles already in the list are not transformed again. A vertex at
  // 0.5 with centre 1, scale 2 and position 10 lands at 10 + 2 * 1.5 = 13.
  for (size_t i = first; i < out.size(); ++i) out[i] = pos + rot * (scale * (center + out[i]));
}

Rigidbody* Collider::attachedRigidbody() const { return gameObject().getComponentInParent<Rigidbody>(); }

Rigidbody::~Rigidbody() {
  if (physics_) physics_->remove(*this);
}

void Rigidbody::create() {
  if (physics_) return;
  physics_ = &world().system<PhysicsWorld>();
  physics_->add(*this);
}

void Rigidbody::onDestroy() {
  if (!physics_) return;
  PhysicsWorld* p = physics_;
  physics_ = nullptr;
  p->remove(*this);
}

namespace {
btRigidBody* simulated(physics_detail::Body* b) {
  // Null for a missing or kinematic body, which sends the callers to their fallback.
  return (b && b->dynamic) ? static_cast<btRigidBody*>(b->co.get()) : nullptr;
}
}  // namespace

void Rigidbody::addForce(vec3 force, ForceMode mode) {
  if (isKinematic) return;
  // The same floor as in buildRigidbody, so forces and impulses match the mass Bullet uses.
  float m = std::max(mass, 1e-4f);
  btRigidBody* b = simulated(body_);
  switch (mode) {
    case ForceMode::Impulse:
      if (b) {
        // A sleeping body is not moved by the step, so it is woken before its velocity changes. An
        // impulse of 10 on mass 2 adds a velocity of 5 at once.
        b->activate(true);
        b->setLinearVelocity(b->getLinearVelocity() + bt(force / m));
      } else {
        velocity_ += force / m;
      }
      break;
    case ForceMode::VelocityChange:
      if (b) {
        b->activate(true);
        b->setLinearVelocity(b->getLinearVelocity() + bt(force));
      } else {
        velocity_ += force;
      }
      break;
    case ForceMode::Force:
    case ForceMode::Acceleration: {
      // Bullet divides the force by the mass during the step, so an acceleration is multiplied by
      // it first: 3 on mass 2 becomes a force of 6.
      vec3 f = mode == ForceMode::Force ? force : force * m;
      if (b) {
        b->activate(true);
        b->applyCentralForce(bt(f));
      } else {
        // Adds up until buildRigidbody applies the sum to the new body.
        force_ += f;
      }
      break;
    }
  }
}

vec3 Rigidbody::velocity() const {
  // Covers kinematic bodies too, whose velocity Bullet derives from how far they were moved in the
  // last step.
  if (body_) return tzv(static_cast<btRigidBody*>(body_->co.get())->getLinearVelocity());
  return isKinematic ? vec3(0) : velocity_;
}

void Rigidbody::setVelocity(vec3 v) {
  if (btRigidBody* b = simulated(body_)) {
    b->activate(true);
    b->setLinearVelocity(bt(v));
  } else {
    // Before a body exists the value waits here, and buildRigidbody hands it to the new body.
    velocity_ = v;
  }
}

vec3 Rigidbody::angularVelocity() const {
  if (body_) return tzv(static_cast<btRigidBody*>(body_->co.get())->getAngularVelocity());
  return isKinematic ? vec3(0) : angularVelocity_;
}

void Rigidbody::setAngularVelocity(vec3 w) {
  if (btRigidBody* b = simulated(body_)) {
    b->activate(true);
    b->setAngularVelocity(bt(w));
  } else {
    angularVelocity_ = w;
  }
}

bool Rigidbody::isSleeping() const {
  btRigidBody* b = simulated(body_);
  // A missing or kinematic body counts as awake.
  return b && !b->isActive();
}

}  // namespace tz
