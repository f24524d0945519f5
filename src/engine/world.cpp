#include "engine/world.h"

#include <algorithm>
#include <atomic>

#include "engine/assert.h"
#include "engine/component.h"
#include "engine/prefs.h"
#include "engine/registry.h"
#include "engine/render.h"
#include "engine/scene_service.h"
#include "engine/settings.h"

namespace tz {

namespace {
// Tolerance for times built up by adding doubles, so that a step or call due exactly now is not
// put off a frame by rounding.
constexpr double kEps = 1e-9;
constexpr int kMaxPhysicsStepsPerFrame = 8;

// Object order, then component order: the order of every per-class and per-step list.
struct ByOrder {
  uint64_t object, component;
  bool operator<(const ByOrder& o) const {
    return object != o.object ? object < o.object : component < o.component;
  }
};
}  // namespace

World::World(Services services, std::filesystem::path assetRoot, uint64_t seed)
    : services_(services), seed_(seed), random_(seed), assets_(std::move(assetRoot)) {
  scenes_ = std::make_unique<SceneService>(*this);
  settings_ = std::make_unique<Settings>();
  // A fight queues delayed calls in bursts (every hit on the player is one): room up front.
  delayed_.reserve(64);
  dueCalls_.reserve(64);
  // Likewise sequences (an aim toggle is one).
  sequences_.reserve(64);
  startedWhileResuming_.reserve(16);
  // Objects destroyed in a fight (pick-ups, the fallen) wait here until the next load.
  graveyard_.reserve(512);
}

World::~World() {
  // Suspended sequences go first, while the components their locals may refer to still exist.
  // Every onDestroy then runs before any object is freed, and the stores and systems are released
  // after the objects, each in reverse order.
  for (auto& s : sequences_) s.handle.destroy();
  sequences_.clear();
  for (auto& s : startedWhileResuming_) s.handle.destroy();
  startedWhileResuming_.clear();
  delayed_.clear();
  for (auto& o : objects_)
    for (auto& c : o->components()) c->onDestroy();
  objects_.clear();
  graveyard_.clear();
  for (auto it = stores_.rbegin(); it != stores_.rend(); ++it) it->reset();
  for (auto it = systems_.rbegin(); it != systems_.rend(); ++it) it->reset();
}

std::vector<System*> World::systems() const {
  std::vector<System*> out;
  for (auto& s : systems_)
    if (s) out.push_back(s.get());
  return out;
}

size_t World::newStoreSlot() {
  // Counts across all worlds in the process, one number per class, so a world's own stores_ can
  // have empty slots for classes it never used.
  static std::atomic<size_t> next{0};
  return next++;
}

size_t World::newIndexSlot() {
  static std::atomic<size_t> next{0};
  return next++;
}

void World::buildIndex(size_t slot, void* (*cast)(Component&)) const {
  if (slot >= indexes_.size()) indexes_.resize(slot + 1);
  ComponentIndex& index = indexes_[slot];
  // A non-null cast marks the index as built; from then on attached() keeps it up to date.
  index.cast = cast;
  index.entries.clear();
  for (auto& o : objects_)
    for (auto& c : o->components_)
      if (void* as = cast(*c)) index.entries.push_back({c.get(), o.get(), as});
}

void World::attached(Component* c) {
  const ByOrder key{c->object_->order_, c->order_};
  for (ComponentIndex& index : indexes_) {
    if (!index.cast) continue;
    void* as = index.cast(*c);
    if (!as) continue;
    auto& v = index.entries;
    // Nearly always the newest object: the place is at the end.
    auto at = v.end();
    // Walks back past entries that sort after the new one. With keys (3,1), (5,7), (8,2), a
    // component (5,9) passes (8,2) and goes in behind (5,7).
    while (at != v.begin() && key < ByOrder{std::prev(at)->object->order_, std::prev(at)->component->order_})
      --at;
    v.insert(at, {c, c->object_, as});
  }
  newlyAttached_.push_back(c);
}

GameObject* World::createObject(const std::string& name, GameObject* parent) {
  objects_.push_back(std::make_unique<GameObject>(*this, name));
  GameObject* o = objects_.back().get();
  o->sceneIndex = scenes_->currentIndex();
  if (parent) o->setParent(parent, false);
  return o;
}

void World::destroy(GameObject* o) {
  if (!o || o->destroyed_) return;
  std::vector<GameObject*>& stack = queueWalk_;
  stack.assign(1, o);
  while (!stack.empty()) {
    GameObject* x = stack.back();
    stack.pop_back();
    x->destroyed_ = true;
    x->moved();
    x->setInHierarchy(false);
    for (auto* c : x->children_) stack.push_back(c);
  }
  anyDestroyed_ = true;
}

GameObject* World::find(const std::string& name) const {
  for (auto& o : objects_)
    if (o->name == name && o->activeInHierarchy()) return o.get();
  return nullptr;
}

GameObject* World::findWithTag(const std::string& tag) const {
  for (auto& o : objects_)
    if (o->tag == tag && o->activeInHierarchy()) return o.get();
  return nullptr;
}

GameObject* World::findAny(const std::string& name) const {
  for (auto& o : objects_)
    if (o->name == name && !o->destroyed()) return o.get();
  return nullptr;
}

std::vector<GameObject*> World::findAllWithTag(const std::string& tag) const {
  std::vector<GameObject*> out;
  for (auto& o : objects_)
    if (o->tag == tag && o->activeInHierarchy()) out.push_back(o.get());
  return out;
}

std::vector<GameObject*> World::roots() const {
  std::vector<GameObject*> out;
  for (auto& o : objects_)
    if (!o->parent() && !o->destroyed()) out.push_back(o.get());
  return out;
}

Component* World::findComponentByClass(const std::string& className) const {
  const ClassInfo* info = Registry::instance().find(className);
  if (!info) return nullptr;
  for (auto& o : objects_) {
    if (!o->activeInHierarchy()) continue;
    for (auto& c : o->components())
      if (info->isA(*c)) return c.get();
  }
  return nullptr;
}

Material* World::material(const std::string& name) {
  auto it = materials_.find(name);
  return it == materials_.end() ? nullptr : it->second.get();
}

Material& World::defineMaterial(const std::string& name) {
  // The map holds pointers, so a Material& handed out earlier stays valid when more materials are
  // added.
  auto& slot = materials_[name];
  if (!slot) {
    slot = std::make_unique<Material>();
    slot->name = name;
  }
  return *slot;
}

void World::startSequence(Component& owner, Sequence seq) {
  TZ_ASSERT(&owner.world() == this, "a sequence runs in the world of the component that starts it");
  Sequence::Handle h = seq.release();
  if (!h) return;
  h.promise().clock = &clock_;
  h.resume();
  if (h.done()) {
    h.destroy();
    return;
  }
  h.promise().wake.stamp(clock_.frame());
  (resumingSequences_ ? startedWhileResuming_ : sequences_).push_back({&owner, &owner.gameObject(), h});
}

void World::invoke(Component& owner, const std::string& op, double seconds, OpArg arg) {
  // A negative delay counts as zero, and even then the call waits for runDue. Made during update,
  // it runs in the same frame; made by a delayed call or a sequence, it runs in the next, since
  // runDue has already gathered its list.
  delayed_.push_back(
      {&owner, op, std::move(arg), clock_.gameTime() + std::max(0.0, seconds), delayedOrder_++});
}

void World::queueCreation(GameObject* o) {
  if (!o || !o->activeInHierarchy()) return;
  std::vector<GameObject*>& stack = queueWalk_;
  stack.assign(1, o);
  while (!stack.empty()) {
    GameObject* x = stack.back();
    stack.pop_back();
    // An inactive child cuts off everything below it; those components are queued when a later
    // activation reaches them.
    if (!x->active_ || x->destroyed_) continue;
    for (auto& c : x->components_)
      if (!c->created_ && !c->createQueued_) {
        c->createQueued_ = true;
        createQueue_.push_back(c.get());
      }
    // Children in order: push reversed so the first child is handled first.
    for (auto it = x->children_.rbegin(); it != x->children_.rend(); ++it) stack.push_back(*it);
  }
}

void World::onActivated(GameObject* o) { queueCreation(o); }

void World::runCreationSteps() {
  // Two lists that trade places, so that both keep their storage from frame to frame.
  std::vector<Component*>& batch = createBatch_;
  // create() may activate more objects and so refill the queue; the loop goes on until none are
  // left, and those run in the same call.
  while (!createQueue_.empty()) {
    batch.swap(createQueue_);
    for (Component* c : batch) {
      // Cleared before the test, so that a component skipped because its object went inactive can
      // be queued again later.
      c->createQueued_ = false;
      if (c->created_ || !c->object_->activeInHierarchy()) continue;
      // Set before the call, so that an activation inside create() does not queue this component a
      // second time.
      c->created_ = true;
      c->create();
    }
    batch.clear();
  }
}

void World::mergeAttached() {
  for (Component* c : newlyAttached_) {
    // A component without class info joins all four lists.
    const unsigned steps = c->info_ ? c->info_->steps : kStepAll;
    const ByOrder key{c->object_->order_, c->order_};
    auto add = [&](std::vector<Component*>& list) {
      auto at = list.end();
      while (at != list.begin() && key < ByOrder{(*std::prev(at))->object_->order_, (*std::prev(at))->order_})
        --at;
      list.insert(at, c);
    };
    if (steps & kStepUpdate) add(updates_);
    if (steps & kStepLate) add(lates_);
    if (steps & kStepFixed) add(fixeds_);
    if (steps & kStepGui) add(guis_);
  }
  newlyAttached_.clear();
}

template <void (Component::*Step)()>
void World::runStep(std::vector<Component*>& list) {
  if (!newlyAttached_.empty()) mergeAttached();
  // The list stays as it is during the pass: components that join now wait for the next
  // pass (they have had no creation step yet anyway), and destroyed ones stay allocated
  // until the end of the frame and fail the test below.
  for (size_t i = 0, n = list.size(); i < n; ++i) {
    Component* c = list[i];
    // The flags are read at each component's turn, so one that an earlier component has just
    // disabled is skipped in this same pass.
    if (c->created_ && c->enabled && c->objectActive_) (c->*Step)();
  }
}

void World::runPhysics() {
  if (clock_.effectiveScale() <= 0) return;
  physicsAccumulator_ += clock_.deltaTime();
  int steps = 0;
  while (physicsAccumulator_ + kEps >= Clock::kFixedStep && steps < kMaxPhysicsStepsPerFrame) {
    eachSystem([](System& s) { s.beforeFixedSteps(); });
    runStep<&Component::fixedUpdate>(fixeds_);
    eachSystem([](System& s) { s.fixedStep(Clock::kFixedStep); });
    physicsAccumulator_ -= Clock::kFixedStep;
    ++steps;
  }
  // After a long hitch, drop the backlog rather than spiral.
  if (steps == kMaxPhysicsStepsPerFrame)
    physicsAccumulator_ = std::min(physicsAccumulator_, Clock::kFixedStep);
}

void World::runDue() {
  // Delayed calls due by now, in due-time order, then the sequences whose wait is over.
  const double now = clock_.gameTime();
  std::vector<DelayedCall>& due = dueCalls_;
  for (auto it = delayed_.begin(); it != delayed_.end();) {
    if (it->due <= now + kEps) {
      due.push_back(std::move(*it));
      it = delayed_.erase(it);
    } else {
      ++it;
    }
  }
  std::sort(due.begin(), due.end(), [](const DelayedCall& a, const DelayedCall& b) {
    return a.due != b.due ? a.due < b.due : a.order < b.order;
  });
  for (auto& d : due)
    if (!d.owner->object_->destroyed_) callOperation(*d.owner, d.op, d.arg);
  due.clear();

  // Sequences started by a resume join after the pass, so it walks a list that stays put.
  TZ_ASSERT(!resumingSequences_, "the sequences' pass does not run from inside a sequence");
  resumingSequences_ = true;
  RunningSequence* const seq = sequences_.data();
  const size_t n = sequences_.size();
  const int64_t frame = clock_.frame();
  bool anyDone = false;
  for (size_t i = 0; i < n; ++i) {
    RunningSequence& s = seq[i];
    if (s.object->destroyed_) continue;
    Sequence::Handle h = s.handle;  // not const: older libraries resume only a mutable handle
    if (!h.promise().wake.ready(frame, now + kEps)) continue;
    h.resume();
    if (h.done()) {
      h.destroy();
      s.handle = {};
      anyDone = true;
    } else {
      h.promise().wake.stamp(frame);
    }
  }
  resumingSequences_ = false;
  if (anyDone)
    sequences_.erase(std::remove_if(sequences_.begin(), sequences_.end(),
                                    [](const RunningSequence& s) { return !s.handle; }),
                     sequences_.end());
  if (!startedWhileResuming_.empty()) {
    sequences_.insert(sequences_.end(), startedWhileResuming_.begin(), startedWhileResuming_.end());
    startedWhileResuming_.clear();
  }
}

// Drops everything that would still call into the component. It has to run while the component
// exists, because destroying a suspended coroutine also destroys its locals.
void World::forget(Component* c) {
  for (auto& s : sequences_)
    if (s.owner == c && s.handle) {
      s.handle.destroy();
      s.handle = {};
    }
  sequences_.erase(std::remove_if(sequences_.begin(), sequences_.end(),
                                  [](const RunningSequence& s) { return !s.handle; }),
                   sequences_.end());
  delayed_.erase(
      std::remove_if(delayed_.begin(), delayed_.end(), [c](const DelayedCall& d) { return d.owner == c; }),
      delayed_.end());
  createQueue_.erase(std::remove(createQueue_.begin(), createQueue_.end(), c), createQueue_.end());
}

void World::removeDestroyed() {
  if (!anyDestroyed_) return;
  anyDestroyed_ = false;
  for (auto& o : objects_) {
    if (!o->destroyed_) continue;
    for (auto& c : o->components_) {
      c->onDestroy();
      forget(c.get());
    }
  }
  for (auto& o : objects_) {
    if (!o->destroyed_) continue;
    // A parent that is itself destroyed keeps its child list, since both leave together.
    if (o->parent_ && !o->parent_->destroyed_) {
      auto& sib = o->parent_->children_;
      sib.erase(std::remove(sib.begin(), sib.end(), o.get()), sib.end());
    }
  }
  // Reads each component's object, so the lists must be swept while the destroyed objects are
  // still allocated.
  auto gone = [](Component* c) { return c->object_->destroyed_; };
  for (auto* list : {&updates_, &lates_, &fixeds_, &guis_, &newlyAttached_}) std::erase_if(*list, gone);
  for (ComponentIndex& index : indexes_)
    std::erase_if(index.entries, [](const IndexEntry& e) { return e.object->destroyed_; });
  // Compacted in place, both sides in order (a stable partition would take a buffer).
  size_t kept = 0;
  for (size_t i = 0; i < objects_.size(); ++i) {
    if (objects_[i]->destroyed_)
      graveyard_.push_back(std::move(objects_[i]));
    else if (kept++ != i)
      objects_[kept - 1] = std::move(objects_[i]);
  }
  objects_.resize(kept);
}

void World::clearSceneObjects() {
  for (auto& o : objects_)
    if (!o->survives_) {
      o->destroyed_ = true;
      o->moved();
    }
  anyDestroyed_ = true;
  removeDestroyed();
  graveyard_.clear();
}

void World::frame(double realDt) {
  scenes_->applyPending();
  queue_.drain();
  if (holdHook) clock_.setHeld(holdHook());
  clock_.advance(realDt);
  runCreationSteps();
  runPhysics();

  runStep<&Component::update>(updates_);
  runStep<&Component::lateUpdate>(lates_);

  runDue();

  if (services_.gui) {
    services_.gui->beginPass();
    runStep<&Component::drawGui>(guis_);
    services_.gui->endPass();
  }
  if (renderHook) renderHook();
  eachSystem([](System& s) { s.afterFrame(); });
  removeDestroyed();
  if (services_.prefs) services_.prefs->tick(clock_.realTime());
}

}  // namespace tz
