#pragma once
#include <memory>
#include <string>
#include <vector>

#include "engine/component.h"
#include "engine/math.h"
#include "engine/physics/physics.h"

namespace tz {
class MeshRenderer;
}

namespace tz::ai {

class Hooks;

enum class BulletOutcome { PassThrough = 0, Ricochet = 1, Destroy = 2 };

// What a weapon's projectiles are: shared by every projectile it fires.
struct ProjectileProfile {
  float speed = 45;
  float damage = 10;
  float lifetime = 3;   // seconds in flight at most
  float pushForce = 2;  // impulse on a hit dynamic body
  float ahead = 0.15f;  // the line cast reaches this far past the current position
  bool destroyOnContact = true;
  std::vector<std::string> ignoreTags;
  // Bullet life: each hit surface (by tag) costs life and decides what the projectile does.
  bool bulletLife = true;
  float startLife = 100;
  float defaultLoss = 100;
  BulletOutcome defaultOutcome = BulletOutcome::Destroy;
  std::vector<std::string> surfaceTags;
  std::vector<float> surfaceLoss;
  std::vector<int> surfaceOutcome;
  float ricochetSpeedFactor = 0.55f;
  uint32_t layerMask = ~0u;
};

struct Projectile {
  vec3 pos{0}, prev{0}, vel{0};
  float life = 0, timeLeft = 0;
  std::shared_ptr<const ProjectileProfile> profile;
  GameObject* shooter = nullptr;
  const GameObject* passed = nullptr;  // the object last passed through, skipped by the next cast
  uint32_t serial = 0;
  bool live = false;
};

// Every projectile of the scene in one fixed pool; the oldest one is recycled when it
// is full, so the number in flight is bounded. A small pool of tracer objects shows the
// first ones in flight.
class AIProjectiles : public Component {
 public:
  static void describe(auto& b) {
    b.field("capacity", &AIProjectiles::capacity).field("tracers", &AIProjectiles::tracers);
  }
  int capacity = 512;
  int tracers = 48;

  // The scene's pool, made on first use when the scene has none.
  static AIProjectiles& of(World& w);
  // What of() looks at, set up ahead of the first shot (a shooter's creation): the kept
  // pool and the world's list of pools. Makes no pool.
  static void prepare(World& w);

  void create() override;
  void update() override;
  void onDestroy() override;

  void fire(GameObject* shooter, vec3 origin, vec3 direction,
            std::shared_ptr<const ProjectileProfile> profile);
  // Moves every projectile by dt game seconds and handles its hits (also called by tests).
  void step(float dt);
  int inFlight() const { return live_; }
  uint64_t hits() const { return hits_; }
  const std::vector<Projectile>& pool() const { return pool_; }

 private:
  void ensurePool();
  void stepOne(Projectile& p, float dt);
  void showTracers();
  std::vector<Projectile> pool_;
  size_t next_ = 0;
  int live_ = 0;
  uint32_t serial_ = 0;
  uint64_t hits_ = 0;
  RayFilter filter_;
  std::shared_ptr<const ProjectileProfile> filterProfile_;
  std::vector<GameObject*> tracerObjects_;
  std::vector<MeshRenderer*> tracerRenderers_;
  PhysicsWorld* physics_ = nullptr;
  Hooks* hooks_ = nullptr;
};

}  // namespace tz::ai
