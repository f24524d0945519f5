#pragma once
#include <array>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <unordered_map>
#include <vector>

#include "engine/assert.h"
#include "engine/assets.h"
#include "engine/clock.h"
#include "engine/main_queue.h"
#include "engine/object.h"
#include "engine/op_arg.h"
#include "engine/sequence.h"
#include "platform/app.h"
#include "platform/audio.h"
#include "platform/gui.h"
#include "platform/http.h"
#include "platform/input.h"
#include "platform/random.h"

namespace tz {

class Component;
class Prefs;
class SceneService;
class Settings;
class Material;

// The platform services a world runs on; the backends (headless, desktop) fill them.
struct Services {
  Audio* audio = nullptr;
  Input* input = nullptr;
  App* app = nullptr;
  Http* http = nullptr;
  Gui* gui = nullptr;
  Prefs* prefs = nullptr;
};

// The systems, in the one order in which every phase of the frame visits them
// (docs/frame.md): rigid bodies move before the crowd reads the level, the service
// clients come next and the mixer last. Each System that takes part in the frame names
// its place as `static constexpr SystemSlot kSlot`.
enum class SystemSlot : uint8_t { Physics, Navigation, Services, Audio, kCount };

// A subsystem that lives with the world (physics, navigation, ad clients), or a
// per-world store that takes no part in the frame (hook sets, caches) and so declares no
// slot. Created on first use by world.system<T>().
class System {
 public:
  virtual ~System() = default;
  virtual void beforeFixedSteps() {}
  virtual void fixedStep(double /*dt*/) {}  // after the components' physics steps
  virtual void afterFrame() {}              // after the drawing pass
  virtual void sceneReplaced() {}           // after a scene replacement
};

// Objects, components, clock, sequences, scenes: the engine of one run.
// Frame order: docs/frame.md.
class World {
 public:
  World(Services services, std::filesystem::path assetRoot, uint64_t seed = 1);
  ~World();
  World(const World&) = delete;
  World& operator=(const World&) = delete;

  // Services.
  Audio& audio() { return *need(services_.audio); }
  Input& input() { return *need(services_.input); }
  App& app() { return *need(services_.app); }
  Http& http() { return *need(services_.http); }
  Gui& gui() { return *need(services_.gui); }
  Prefs& prefs() { return *need(services_.prefs); }
  Random& random() { return random_; }
  // The run's seed, for streams of their own that must still differ from run to run.
  uint64_t seed() const { return seed_; }
  Clock& clock() { return clock_; }
  Assets& assets() { return assets_; }
  SceneService& scenes() { return *scenes_; }
  Settings& settings() { return *settings_; }
  MainQueue& mainQueue() { return queue_; }
  const Services& services() const { return services_; }

  template <class T>
  T& system() {
    if constexpr (kHasSlot<T>) {
      constexpr size_t i = slotOf<T>();
      if (!systems_[i]) {
        systems_[i] = std::make_unique<T>(*this);
        systemTypes_[i] = &typeid(T);
      }
      TZ_ASSERT(systemTypes_[i] == &typeid(T), "two system classes claim one SystemSlot");
      return static_cast<T&>(*systems_[i]);
    } else {
      static_assert(!kTakesPart<T>, "a System that takes part in the frame declares its SystemSlot");
      const size_t i = storeSlot<T>();
      if (i >= stores_.size()) stores_.resize(i + 1);
      if (!stores_[i]) stores_[i] = std::make_unique<T>(*this);
      return static_cast<T&>(*stores_[i]);
    }
  }
  template <class T>
  T* findSystem() {
    if constexpr (kHasSlot<T>) {
      constexpr size_t i = slotOf<T>();
      return systemTypes_[i] == &typeid(T) ? static_cast<T*>(systems_[i].get()) : nullptr;
    } else {
      const size_t i = storeSlot<T>();
      return i < stores_.size() ? static_cast<T*>(stores_[i].get()) : nullptr;
    }
  }
  // The live systems in system order.
  std::vector<System*> systems() const;

  // One frame of realDt seconds.
  void frame(double realDt);
  // Hook that draws the frame (desktop renderer); runs after the drawing pass.
  std::function<void()> renderHook;
  // Asked once a frame, after the events from other threads and before the clock: true
  // holds game time for this frame (a full-screen ad over a level).
  std::function<bool()> holdHook;

  // Objects.
  GameObject* createObject(const std::string& name, GameObject* parent = nullptr);
  // Marks the object and its children; they are removed at the end of the frame.
  void destroy(GameObject* o);
  GameObject* find(const std::string& name) const;        // active objects only
  GameObject* findWithTag(const std::string& tag) const;  // active objects only
  GameObject* findAny(const std::string& name) const;     // active or not
  std::vector<GameObject*> findAllWithTag(const std::string& tag) const;
  const std::vector<std::unique_ptr<GameObject>>& objects() const { return objects_; }
  std::vector<GameObject*> roots() const;

  // Components of class T (or derived) in object order, then component order, from the
  // world's per-class list: no scan of the objects.
  template <class T>
  std::vector<T*> findComponents(bool includeInactive = false) const {
    std::vector<T*> out;
    for (const IndexEntry& e : componentIndex<T>())
      if (e.object->inHierarchy_ || (includeInactive && !e.object->destroyed_))
        out.push_back(static_cast<T*>(e.as));
    return out;
  }
  // The same walk without making a list: f(T&) for each (per-frame use).
  template <class T, class F>
  void eachComponent(F f) const {
    for (const IndexEntry& e : componentIndex<T>())
      if (e.object->inHierarchy_) f(*static_cast<T*>(e.as));
  }
  // And over those on inactive objects too (not on destroyed ones).
  template <class T, class F>
  void eachComponentIncludingInactive(F f) const {
    for (const IndexEntry& e : componentIndex<T>())
      if (!e.object->destroyed_) f(*static_cast<T*>(e.as));
  }
  template <class T>
  T* findComponent() const {
    for (const IndexEntry& e : componentIndex<T>())
      if (e.object->inHierarchy_) return static_cast<T*>(e.as);
    return nullptr;
  }
  // First component of the named class on an active object (the runner's CLASS).
  Component* findComponentByClass(const std::string& className) const;

  // Shared materials by name (the rendering model); kept for the run.
  Material* material(const std::string& name);
  bool hasMaterial(const std::string& name) const { return materials_.count(name) > 0; }
  Material& defineMaterial(const std::string& name);

  // Timed sequences and delayed calls (used through Component).
  void startSequence(Component& owner, Sequence seq);
  void invoke(Component& owner, const std::string& op, double seconds, OpArg arg = {});
  size_t runningSequences() const { return sequences_.size() + startedWhileResuming_.size(); }

  // Scene replacement: destroys every object that does not survive loads.
  void clearSceneObjects();
  // Queues creation steps for the active objects among these (scene load, activation).
  void queueCreation(GameObject* o);
  void runCreationSteps();

  void notifySceneReplaced() {
    eachSystem([](System& s) { s.sceneReplaced(); });
  }
  int64_t frameNumber() const { return clock_.frame(); }
  // How many placement changes the objects have had so far (GameObject::movedAt).
  uint64_t placementChanges() const { return placementChanges_; }

 private:
  friend class GameObject;
  template <class P>
  static P* need(P* service) {
    TZ_ASSERT(service, "this world runs without that platform service");
    return service;
  }
  template <class T>
  static constexpr bool kHasSlot = requires {
    T::kSlot;
  };
  // A phase that T inherits from System unchanged has System's member type.
  template <class T>
  static constexpr bool kTakesPart = !(std::is_same_v<decltype(&T::beforeFixedSteps), void (System::*)()> &&
                                       std::is_same_v<decltype(&T::fixedStep), void (System::*)(double)> &&
                                       std::is_same_v<decltype(&T::afterFrame), void (System::*)()> &&
                                       std::is_same_v<decltype(&T::sceneReplaced), void (System::*)()>);
  static size_t newStoreSlot();
  template <class T>
  static size_t storeSlot() {
    static const size_t slot = newStoreSlot();
    return slot;
  }
  template <class T>
  static constexpr size_t slotOf() {
    static_assert(std::is_same_v<decltype(T::kSlot), const SystemSlot>,
                  "a System declares its place: static constexpr SystemSlot kSlot");
    static_assert(T::kSlot < SystemSlot::kCount);
    return static_cast<size_t>(T::kSlot);
  }

  // One component in a per-class list: `as` is the component cast to the class.
  struct IndexEntry {
    Component* component;
    GameObject* object;
    void* as;
  };
  struct ComponentIndex {
    void* (*cast)(Component&) = nullptr;  // null: not built yet
    std::vector<IndexEntry> entries;
  };
  static size_t newIndexSlot();
  template <class T>
  static size_t indexSlot() {
    static const size_t slot = newIndexSlot();
    return slot;
  }
  template <class T>
  const std::vector<IndexEntry>& componentIndex() const {
    const size_t slot = indexSlot<T>();
    if (slot >= indexes_.size() || !indexes_[slot].cast)
      buildIndex(slot, [](Component& c) -> void* { return dynamic_cast<T*>(&c); });
    return indexes_[slot].entries;
  }
  void buildIndex(size_t slot, void* (*cast)(Component&)) const;
  void attached(Component* c);  // a component joined an object
  void onActivated(GameObject* o);
  void runPhysics();
  void runDue();
  void removeDestroyed();
  void forget(Component* c);

  Services services_;
  uint64_t seed_;
  Random random_;
  Clock clock_;
  Assets assets_;
  MainQueue queue_;
  std::unique_ptr<SceneService> scenes_;
  std::unique_ptr<Settings> settings_;
  std::vector<std::unique_ptr<GameObject>> objects_;
  std::vector<std::unique_ptr<GameObject>> graveyard_;  // freed at scene replacement
  std::vector<Component*> createQueue_, createBatch_;
  std::vector<GameObject*> queueWalk_;  // queueCreation's stack, kept: effects activate objects per shot
  // Per step, the components whose class has that step, in object order then component
  // order (docs/frame.md). Kept sorted as components join; those that join during a pass
  // wait in newlyAttached_ until the next pass starts.
  std::vector<Component*> updates_, lates_, fixeds_, guis_;
  std::vector<Component*> newlyAttached_;
  void mergeAttached();
  template <void (Component::*Step)()>
  void runStep(std::vector<Component*>& list);
  bool anyDestroyed_ = false;
  uint64_t placementChanges_ = 0;  // GameObject::movedAt's count
  double physicsAccumulator_ = 0;
  uint64_t nextObjectOrder_ = 0, nextComponentOrder_ = 0;
  mutable std::vector<ComponentIndex> indexes_;
  std::unordered_map<std::string, std::unique_ptr<Material>> materials_;
  std::array<std::unique_ptr<System>, size_t(SystemSlot::kCount)> systems_;
  std::array<const std::type_info*, size_t(SystemSlot::kCount)> systemTypes_{};
  std::vector<std::unique_ptr<System>> stores_;  // systems without a slot, by storeSlot<T>()
  template <class F>
  void eachSystem(F f) {
    for (auto& s : systems_)
      if (s) f(*s);
  }

  struct RunningSequence {
    Component* owner;
    const GameObject* object;
    Sequence::Handle handle;
  };
  std::vector<RunningSequence> sequences_;
  std::vector<RunningSequence> startedWhileResuming_;
  bool resumingSequences_ = false;
  struct DelayedCall {
    Component* owner;
    std::string op;
    OpArg arg;
    double due;
    uint64_t order;
  };
  std::vector<DelayedCall> delayed_;
  std::vector<DelayedCall> dueCalls_;  // runDue's list, kept for its storage
  uint64_t delayedOrder_ = 0;
};

}  // namespace tz
