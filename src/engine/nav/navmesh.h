#pragma once
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "engine/math.h"

class dtNavMesh;
class dtNavMeshQuery;
class dtCrowd;
class dtQueryFilter;

namespace tz {

class Random;

struct NavBuildSettings {
  float agentRadius = 0.4f;
  float agentHeight = 1.8f;
  float agentMaxClimb = 0.4f;
  float agentMaxSlope = 45;  // degrees
  // 0.25 keeps a 60 × 60 arena's build well inside a level load; gaps narrower than
  // about 2 × (radius rounded up to cells) close.
  float cellSize = 0.25f;
  float cellHeight = 0.2f;
  float regionMinSize = 8;  // cells per side
  float regionMergeSize = 20;
  float edgeMaxLen = 12;  // world units
  float edgeMaxError = 1.3f;
  float detailSampleDist = 6;  // in cells, at least 1
  float detailSampleMaxError = 1;
};

struct NavPath {
  std::vector<vec3> points;  // corners from start to end
  bool complete = false;     // false: ends at the reachable point nearest the target
};

// A walkable-surface mesh built from triangle soup, with path queries.
class NavMesh {
 public:
  NavMesh();
  ~NavMesh();
  NavMesh(const NavMesh&) = delete;
  NavMesh& operator=(const NavMesh&) = delete;

  // Triangles as consecutive point triples, wound so their normals point out of the
  // solid. False (and an empty mesh) when nothing walkable results.
  bool build(const std::vector<vec3>& tris, const NavBuildSettings& s = {});
  // The built mesh as Detour's tile bytes, and a mesh made from such bytes: a mesh baked
  // at build time loads in a fraction of a build. False (and an empty mesh) on bad bytes.
  const std::vector<unsigned char>& tileData() const { return tileData_; }
  bool load(const unsigned char* bytes, size_t size, const NavBuildSettings& s = {});
  void clear();
  bool valid() const { return query_ != nullptr; }
  const NavBuildSettings& settings() const { return settings_; }
  int polygonCount() const;

  // Nearest point on the mesh within extents (half sizes) of p.
  bool nearestPoint(vec3 p, vec3& out, vec3 extents = {2, 4, 2}) const;
  // A path between the points nearest from and to; false when either is off the mesh.
  bool findPath(vec3 from, vec3 to, NavPath& out) const;
  // A reachable point within about radius of center, drawn from rng.
  bool randomPointNear(vec3 center, float radius, Random& rng, vec3& out) const;
  // Walks the surface from from towards to; false when an edge is met (hit holds where).
  bool raycast(vec3 from, vec3 to, vec3& hit) const;

  dtNavMesh* detourMesh() const { return mesh_; }
  dtNavMeshQuery* detourQuery() const { return query_; }
  const dtQueryFilter& filter() const { return *filter_; }

 private:
  bool adopt(unsigned char* data, int size);  // takes Detour-allocated bytes
  NavBuildSettings settings_;
  std::vector<unsigned char> tileData_;
  dtNavMesh* mesh_ = nullptr;
  dtNavMeshQuery* query_ = nullptr;
  std::unique_ptr<dtQueryFilter> filter_;
};

struct NavAgentSettings {
  float radius = 0.4f;
  float height = 1.8f;
  float speed = 3.5f;
  float acceleration = 8;
  float separationWeight = 2;
};

// Agents moving on a navmesh with local avoidance. The crowd starts with room for
// initialAgents and grows as agents are added, up to kMaxAgents. Agent handles stay valid
// until the agent is removed (also across growth); a handle from before clear() or a
// rebuild is refused. Agents without a move target skip the avoidance work.
//
// In a crowd of more than kSmallCrowd agents, agents standing or far from the viewer are
// stepped in one update of 2 (or of 4, farther off, and without obstacle avoidance: they
// still keep apart), in turns, covering the updates between at once; in between, their
// position runs on along their velocity.
//
// Enemies that set off together would otherwise plan and re-scan their surroundings in
// the same update, over and over: move targets are handed on a few agents an update, and,
// in a small crowd, wall surroundings are refreshed a little early for a few agents an
// update, so that the work is spread over updates.
class NavCrowd {
 public:
  static constexpr int kMaxAgents = 1024;
  static constexpr int kSmallCrowd = 64;
  explicit NavCrowd(int initialAgents = 32, float maxAgentRadius = 0.8f);
  ~NavCrowd();
  NavCrowd(const NavCrowd&) = delete;
  NavCrowd& operator=(const NavCrowd&) = delete;

  // Binds to a mesh (dropping all agents); the mesh must outlive the crowd's use of it.
  bool init(const NavMesh& mesh);
  void clear();
  bool valid() const { return crowd_ != nullptr; }

  // -1 when the crowd has kMaxAgents agents or no mesh.
  int addAgent(vec3 pos, const NavAgentSettings& s = {});
  int addAgent(vec3 pos, float radius, float speed) {
    NavAgentSettings s;
    s.radius = radius;
    s.speed = speed;
    return addAgent(pos, s);
  }
  void removeAgent(int id);
  bool hasAgent(int id) const;
  bool setTarget(int id, vec3 target);
  void stop(int id);
  void setSpeed(int id, float speed);
  // How far the agent is from the one who watches (the player): in a big crowd, agents
  // far off are stepped at a lower rate.
  void setViewDistance(int id, float metres);
  void update(float dt);

  vec3 position(int id) const;
  vec3 velocity(int id) const;
  // The target as placed on the mesh; false without one.
  bool target(int id, vec3& out) const;
  int agentCount() const;
  int capacity() const { return capacity_; }

  dtCrowd* detourCrowd() const { return crowd_; }

 private:
  int index(int id) const;
  dtCrowd* makeCrowd(int capacity) const;
  bool grow();
  void setMoving(size_t slot, bool moving);
  void applyFlags(size_t slot);  // the update flags for the slot's motion and rate
  // Agent parameters and motion in the units of its rate: an agent stepped in one update
  // of n covers n updates' time at once, so its speeds are n times and its acceleration
  // n² times the real ones.
  void setRate(size_t slot, int rate);
  // Spread over updates what would otherwise come due for many agents at once.
  void issueRequests();
  void refreshBoundaries();
  struct Slot {
    int index = -1;  // in the detour crowd; -1: free. Changes when the crowd grows
    float viewDistance = 0;
    int rate = 1;          // stepped in one update of this many
    float unstepped = 0;   // seconds of updates it was left out of since its last step
    bool moving = false;   // has a move target
    bool pending = false;  // a move target not yet handed to detour
    uint64_t pendingRef = 0;
    vec3 pendingAt{0};
  };
  dtCrowd* crowd_ = nullptr;
  const NavMesh* mesh_ = nullptr;
  int initialAgents_;
  int capacity_ = 0;
  float maxRadius_;
  uint32_t epoch_ = 1;
  std::vector<Slot> slots_;  // by handle slot
  std::vector<int> freeSlots_;
  std::vector<int> skipped_;                  // detour indices left out of the update under way
  std::vector<std::pair<float, int>> early_;  // wall scans due soon: share gone, detour index
  uint64_t updates_ = 0;
  size_t requestCursor_ = 0;  // the slot the next scan for pending requests starts at
};

}  // namespace tz
