#pragma once
#include <cstdint>
#include <vector>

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

  // A mesh baked ahead for this scene (bakedFile's bytes). The next rebuild loads it in
  // place of a build when it was baked from the same static geometry and settings, so a
  // stale or damaged file only costs the build it would have saved. Dropped at a scene
  // replacement.
  void offerBaked(std::vector<unsigned char> file);
  bool lastWasBaked() const { return baked_; }
  // The file form of the current mesh, tied to the geometry it was built from.
  std::vector<unsigned char> bakedFile();
  // What a baked file must have been made from: the scene's static geometry and settings.
  uint32_t geometryHash();

  void fixedStep(double dt) override;
  void sceneReplaced() override;

 private:
  World& world_;
  NavMesh mesh_;
  NavCrowd crowd_{32, 0.8f};
  bool dirty_ = true;
  bool baked_ = false;
  double buildMs_ = 0;
  uint32_t builtHash_ = 0;
  std::vector<unsigned char> offered_;
  std::vector<vec3> tris_;
};

}  // namespace tz
