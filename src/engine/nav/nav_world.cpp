/*
 * Builds the navmesh and its crowd lazily: sceneReplaced drops both and marks them dirty, and the
 * next mesh() or crowd() call rebuilds them from the static colliders.
 */
#include "engine/nav/nav_world.h"

#include <chrono>

#include "engine/physics/physics.h"

namespace tz {

NavWorld::NavWorld(World& w) : world_(w) {}

NavMesh& NavWorld::mesh() {
  if (dirty_) rebuild();
  return mesh_;
}

NavCrowd& NavWorld::crowd() {
  if (dirty_) rebuild();
  return crowd_;
}

bool NavWorld::rebuild() {
  // Cleared before the build, so that a failed one is not repeated at each access.
  dirty_ = false;
  auto t0 = std::chrono::steady_clock::now();
  std::vector<vec3> tris;
  PhysicsWorld::collectStaticGeometry(world_, layerMask, tris);
  bool ok = mesh_.build(tris, settings);
  crowd_.init(mesh_);
  buildMs_ = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
  return ok;
}

void NavWorld::fixedStep(double dt) {
  if (updateCrowdInSteps && !dirty_ && crowd_.valid()) crowd_.update(float(dt));
}

void NavWorld::sceneReplaced() {
  dirty_ = true;
  crowd_.clear();
  mesh_.clear();
}

}  // namespace tz
