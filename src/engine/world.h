#pragma once
#include <functional>
#include <memory>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <vector>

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

// A subsystem that lives with the world and takes part in the frame (physics,
// navigation, ad clients). Created on first use by world.system<T>().
class System {
 public:
  virtual ~System() = default;
  virtual void beforeFixedSteps() {}
  virtual void fixedStep(double /*dt*/) {}  // after the components' physics steps
  virtual void afterFrame() {}             // after the drawing pass
  virtual void sceneReplaced() {}          // after a scene replacement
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
  Audio& audio() { return *services_.audio; }
  Input& input() { return *services_.input; }
  App& app() { return *services_.app; }
  Http& http() { return *services_.http; }
  Gui& gui() { return *services_.gui; }
  Prefs& prefs() { return *services_.prefs; }
  Random& random() { return random_; }
  Clock& clock() { return clock_; }
  Assets& assets() { return assets_; }
  SceneService& scenes() { return *scenes_; }
  Settings& settings() { return *settings_; }
  MainQueue& mainQueue() { return queue_; }
  const Services& services() const { return services_; }

  template <class T>
  T& system() {
    auto& slot = systems_[std::type_index(typeid(T))];
    if (!slot) {
      slot = std::make_unique<T>(*this);
      systemOrder_.push_back(slot.get());
    }
    return static_cast<T&>(*slot);
  }
  template <class T>
  T* findSystem() {
    auto it = systems_.find(std::type_index(typeid(T)));
    return it == systems_.end() ? nullptr : static_cast<T*>(it->second.get());
  }

  // One frame of realDt seconds.
  void frame(double realDt);
  // Hook that draws the frame (desktop renderer); runs after the drawing pass.
  std::function<void()> renderHook;

  // Objects.
  GameObject* createObject(const std::string& name, GameObject* parent = nullptr);
  // Marks the object and its children; they are removed at the end of the frame.
  void destroy(GameObject* o);
  GameObject* find(const std::string& name) const;             // active objects only
  GameObject* findWithTag(const std::string& tag) const;       // active objects only
  GameObject* findAny(const std::string& name) const;          // active or not
  std::vector<GameObject*> findAllWithTag(const std::string& tag) const;
  const std::vector<std::unique_ptr<GameObject>>& objects() const { return objects_; }
  std::vector<GameObject*> roots() const;

  template <class T>
  std::vector<T*> findComponents(bool includeInactive = false) const {
    std::vector<T*> out;
    for (auto& o : objects_) {
      if (o->destroyed() || (!includeInactive && !o->activeInHierarchy())) continue;
      for (auto& c : o->components())
        if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
    }
    return out;
  }
  template <class T>
  T* findComponent() const {
    for (auto& o : objects_) {
      if (o->destroyed() || !o->activeInHierarchy()) continue;
      for (auto& c : o->components())
        if (auto* t = dynamic_cast<T*>(c.get())) return t;
    }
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
  size_t runningSequences() const { return sequences_.size(); }

  // Scene replacement: destroys every object that does not survive loads.
  void clearSceneObjects();
  // Queues creation steps for the active objects among these (scene load, activation).
  void queueCreation(GameObject* o);
  void runCreationSteps();

  void notifySceneReplaced() {
    for (auto* s : systemOrder_) s->sceneReplaced();
  }
  int64_t frameNumber() const { return clock_.frame(); }
  static World* current();

 private:
  friend class GameObject;
  void onActivated(GameObject* o);
  void rebuildDispatch();
  void runPhysics();
  void runDue();
  void removeDestroyed();
  void forget(Component* c);

  Services services_;
  Random random_;
  Clock clock_;
  Assets assets_;
  MainQueue queue_;
  std::unique_ptr<SceneService> scenes_;
  std::unique_ptr<Settings> settings_;
  std::vector<std::unique_ptr<GameObject>> objects_;
  std::vector<std::unique_ptr<GameObject>> graveyard_;  // freed at scene replacement
  std::vector<Component*> createQueue_;
  // Per step, the components whose class has that step (docs/frame.md).
  std::vector<Component*> updates_, lates_, fixeds_, guis_;
  void runStep(std::vector<Component*>& list, void (Component::*step)());
  std::vector<Component*> stepScratch_;
  bool dispatchDirty_ = true;
  bool anyDestroyed_ = false;
  double physicsAccumulator_ = 0;
  std::unordered_map<std::string, std::unique_ptr<Material>> materials_;
  std::unordered_map<std::type_index, std::unique_ptr<System>> systems_;
  std::vector<System*> systemOrder_;

  struct RunningSequence {
    Component* owner;
    Sequence::Handle handle;
  };
  std::vector<RunningSequence> sequences_;
  struct DelayedCall {
    Component* owner;
    std::string op;
    OpArg arg;
    double due;
    uint64_t order;
  };
  std::vector<DelayedCall> delayed_;
  uint64_t delayedOrder_ = 0;
};

}  // namespace tz
