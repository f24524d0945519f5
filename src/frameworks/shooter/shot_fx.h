#pragma once
#include <vector>

#include "engine/math.h"

namespace tz {
class World;
class GameObject;
}  // namespace tz

namespace tz::shooter {

// Bullet holes, sparks and muzzle flashes: a fixed pool of small mesh objects made once
// and reused round-robin, so a shot never creates or destroys anything.
class ShotFx {
 public:
  static constexpr int kHoles = 32, kSparks = 12, kFlashes = 2;
  void build(World& w);
  void hole(vec3 point, vec3 normal);
  void spark(vec3 point, vec3 normal);
  void flash(vec3 point, quat rotation);
  // Ends sparks and flashes whose time is up.
  void tick(double now);
  bool built() const { return root_ != nullptr; }

 private:
  struct Item {
    GameObject* o = nullptr;
    double until = 0;
  };
  Item& next(std::vector<Item>& pool, size_t& at);
  World* world_ = nullptr;
  GameObject* root_ = nullptr;
  std::vector<Item> holes_, sparks_, flashes_;
  size_t holeAt_ = 0, sparkAt_ = 0, flashAt_ = 0;
};

}  // namespace tz::shooter
