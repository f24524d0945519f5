#pragma once
#include <cstdint>
#include <vector>

#include "engine/euler_cache.h"
#include "engine/math.h"

namespace tz {
class World;
class GameObject;
}  // namespace tz

namespace tz::shooter {

// Bullet holes, sparks, muzzle flashes, tracers and ejected casings: a fixed pool of
// small mesh objects made once and reused round-robin, so a shot never creates or
// destroys anything.
class ShotFx {
 public:
  static constexpr int kHoles = 32, kSparks = 24, kFlashes = 2, kTracers = 4, kCasings = 12;
  static constexpr int kSparksPerImpact = 4;
  void build(World& w);
  void hole(vec3 point, vec3 normal);
  // A burst of sparks off the surface.
  void impact(vec3 point, vec3 normal);
  void flash(vec3 point, quat rotation);
  // A streak from the muzzle to where the shot ended.
  void tracer(vec3 from, vec3 to);
  // A casing of the given diameter and length thrown out of the weapon's right side.
  void casing(vec3 port, quat weapon, vec2 size);
  // Moves what flies and ends what has had its time or comes too near the eye.
  void tick(double now, float dt, vec3 eye);
  bool built() const { return root_ != nullptr; }

  struct Item {
    GameObject* o = nullptr;
    double until = 0;
    vec3 velocity{0};
    vec3 spin{0};     // degrees a second about the item's own axes
    EulerCache turn;  // the spin of one step: the same frame after frame
  };
  const std::vector<Item>& casings() const { return casings_; }
  const std::vector<Item>& tracers() const { return tracers_; }
  const std::vector<Item>& sparks() const { return sparks_; }
  const std::vector<Item>& flashes() const { return flashes_; }

 private:
  Item& next(std::vector<Item>& pool, size_t& at);
  // Its own numbers: looks must not move the game's random sequence (shot spread).
  float jitter(float lo, float hi);
  uint32_t seed_ = 12345;
  World* world_ = nullptr;
  GameObject* root_ = nullptr;
  std::vector<Item> holes_, sparks_, flashes_, tracers_, casings_;
  size_t holeAt_ = 0, sparkAt_ = 0, flashAt_ = 0, tracerAt_ = 0, casingAt_ = 0;
};

}  // namespace tz::shooter
