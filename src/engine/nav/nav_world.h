#pragma once
#include <cstdint>

#include "engine/nav/navmesh.h"
#include "engine/world.h"

namespace tz {

// The scene's navmesh and crowd. Built from the static colliders on first use after a
// scene replacement, so that the level's creation order does not matter.
class NavWorld : public System {
 public:
  static constexpr SystemSlot kSlot = SystemSlot::Navigation;
  explicit NavWorld(World& w);

  NavBuildSettings settings;
  uint32_t layerMask = ~0u;        // layers whose static colliders count as level geometry
  bool updateCrowdInSteps = true;  // the crowd moves in the physics steps

  NavMesh& mesh();
  NavCrowd& crowd();
  // Builds now from the current scene; the crowd loses its agents.
  bool rebuild();
  double lastBuildMs() const { return buildMs_; }

  void fixedStep(double dt) override;
  void sceneReplaced() override;

 private:
  World& world_;
  NavMesh mesh_;
  NavCrowd crowd_{32, 0.8f};
  bool dirty_ = true;
  double buildMs_ = 0;
};

}  // namespace tz
