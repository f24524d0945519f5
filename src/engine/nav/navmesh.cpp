#include "engine/nav/navmesh.h"

#include <DetourCommon.h>
#include <DetourCrowd.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshBuilder.h>
#include <DetourNavMeshQuery.h>
#include <Recast.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/random.h"

namespace tz {

namespace {

constexpr unsigned short kWalkFlag = 1;
constexpr int kMaxPathPolys = 256;
// An id is epoch * 1024 + slot: epoch 3 and slot 5 make 3077, which index() splits again with /
// and %.
constexpr int kHandleSlots = 1024;

// Frees the Recast object at whichever return build takes. Not to be copied: both copies would
// free p.
template <class T, void (*Free)(T*)>
struct RcPtr {
  T* p;
  explicit RcPtr(T* p) : p(p) {}
  ~RcPtr() {
    if (p) Free(p);
  }
  T* operator->() const { return p; }
  T& operator*() const { return *p; }
};

// Recast's random callback takes no context: the draw goes through this for one call.
thread_local Random* gRandom = nullptr;
float drawUnit() {
  float f = gRandom ? gRandom->rangef(0, 1) : 0.5f;
  // Detour expects a draw in [0, 1), so 1 itself is pulled just below.
  return f >= 1 ? 0.99999f : f;
}

}  // namespace

NavMesh::NavMesh() : filter_(std::make_unique<dtQueryFilter>()) {
  filter_->setIncludeFlags(kWalkFlag);
  filter_->setExcludeFlags(0);
}

NavMesh::~NavMesh() { clear(); }

void NavMesh::clear() {
  if (query_) dtFreeNavMeshQuery(query_);
  if (mesh_) dtFreeNavMesh(mesh_);
  query_ = nullptr;
  mesh_ = nullptr;
  tileData_.clear();
}

int NavMesh::polygonCount() const {
  if (!mesh_) return 0;
  const dtNavMesh* m = mesh_;
  int n = 0;
  for (int i = 0; i < m->getMaxTiles(); ++i)
    if (const dtMeshTile* t = m->getTile(i); t && t->header) n += t->header->polyCount;
  return n;
}

bool NavMesh::build(const std::vector<vec3>& tris, const NavBuildSettings& s) {
  clear();
  settings_ = s;
  const int nt = int(tris.size() / 3);
  if (nt == 0) return false;
  const float* verts = &tris[0].x;
  const int nv = nt * 3;
  std::vector<int> idx(static_cast<size_t>(nv));
  for (int i = 0; i < nv; ++i) idx[size_t(i)] = i;

  rcContext ctx(false);
  rcConfig cfg{};
  cfg.cs = s.cellSize;
  cfg.ch = s.cellHeight;
  cfg.walkableSlopeAngle = s.agentMaxSlope;
  cfg.walkableHeight = int(std::ceil(s.agentHeight / cfg.ch));
  cfg.walkableClimb = int(std::floor(s.agentMaxClimb / cfg.ch));
  cfg.walkableRadius = int(std::ceil(s.agentRadius / cfg.cs));
  cfg.maxEdgeLen = int(s.edgeMaxLen / cfg.cs);
  cfg.maxSimplificationError = s.edgeMaxError;
  cfg.minRegionArea = int(s.regionMinSize * s.regionMinSize);
  cfg.mergeRegionArea = int(s.regionMergeSize * s.regionMergeSize);
  cfg.maxVertsPerPoly = 6;
  // A sample distance of 0 crashes this Recast build's detail pass.
  cfg.detailSampleDist = cfg.cs * std::max(s.detailSampleDist, 1.0f);
  cfg.detailSampleMaxError = cfg.ch * s.detailSampleMaxError;
  rcCalcBounds(verts, nv, cfg.bmin, cfg.bmax);
  // Rasterising rounds surface heights up to the next cell boundary, and clipping noise
  // turns an exact boundary into a whole cell. Grid heights just under each multiple of
  // the cell height put floors at such heights (0 above all) back on the surface.
  cfg.bmin[1] = (std::floor(cfg.bmin[1] / cfg.ch) - 1) * cfg.ch + 0.02f * cfg.ch;
  rcCalcGridSize(cfg.bmin, cfg.bmax, cfg.cs, &cfg.width, &cfg.height);
  if (cfg.width <= 0 || cfg.height <= 0) return false;

  RcPtr<rcHeightfield, rcFreeHeightField> solid(rcAllocHeightfield());
  if (!rcCreateHeightfield(&ctx, *solid, cfg.width, cfg.height, cfg.bmin, cfg.bmax, cfg.cs, cfg.ch))
    return false;
  std::vector<unsigned char> areas(size_t(nt), 0);
  rcMarkWalkableTriangles(&ctx, cfg.walkableSlopeAngle, verts, nv, idx.data(), nt, areas.data());
  if (!rcRasterizeTriangles(&ctx, verts, nv, idx.data(), areas.data(), nt, *solid, cfg.walkableClimb))
    return false;
  rcFilterLowHangingWalkableObstacles(&ctx, cfg.walkableClimb, *solid);
  rcFilterLedgeSpans(&ctx, cfg.walkableHeight, cfg.walkableClimb, *solid);
  rcFilterWalkableLowHeightSpans(&ctx, cfg.walkableHeight, *solid);

  RcPtr<rcCompactHeightfield, rcFreeCompactHeightfield> chf(rcAllocCompactHeightfield());
  if (!rcBuildCompactHeightfield(&ctx, cfg.walkableHeight, cfg.walkableClimb, *solid, *chf)) return false;
  if (!rcErodeWalkableArea(&ctx, cfg.walkableRadius, *chf)) return false;
  if (!rcBuildDistanceField(&ctx, *chf)) return false;
  if (!rcBuildRegions(&ctx, *chf, 0, cfg.minRegionArea, cfg.mergeRegionArea)) return false;

  RcPtr<rcContourSet, rcFreeContourSet> cset(rcAllocContourSet());
  if (!rcBuildContours(&ctx, *chf, cfg.maxSimplificationError, cfg.maxEdgeLen, *cset)) return false;
  RcPtr<rcPolyMesh, rcFreePolyMesh> pmesh(rcAllocPolyMesh());
  if (!rcBuildPolyMesh(&ctx, *cset, cfg.maxVertsPerPoly, *pmesh)) return false;
  RcPtr<rcPolyMeshDetail, rcFreePolyMeshDetail> dmesh(rcAllocPolyMeshDetail());
  if (!rcBuildPolyMeshDetail(&ctx, *pmesh, *chf, cfg.detailSampleDist, cfg.detailSampleMaxError, *dmesh))
    return false;
  if (pmesh->npolys == 0) return false;
  // The detail pass lifts its points by one cell height; put them back on the surface.
  for (int i = 0; i < dmesh->nverts; ++i) dmesh->verts[i * 3 + 1] -= cfg.ch;
  for (int i = 0; i < pmesh->npolys; ++i)
    pmesh->flags[i] = pmesh->areas[i] == RC_WALKABLE_AREA ? kWalkFlag : 0;

  dtNavMeshCreateParams params{};
  params.verts = pmesh->verts;
  params.vertCount = pmesh->nverts;
  params.polys = pmesh->polys;
  params.polyAreas = pmesh->areas;
  params.polyFlags = pmesh->flags;
  params.polyCount = pmesh->npolys;
  params.nvp = pmesh->nvp;
  params.detailMeshes = dmesh->meshes;
  params.detailVerts = dmesh->verts;
  params.detailVertsCount = dmesh->nverts;
  params.detailTris = dmesh->tris;
  params.detailTriCount = dmesh->ntris;
  params.walkableHeight = s.agentHeight;
  params.walkableRadius = s.agentRadius;
  params.walkableClimb = s.agentMaxClimb;
  rcVcopy(params.bmin, pmesh->bmin);
  rcVcopy(params.bmax, pmesh->bmax);
  params.cs = cfg.cs;
  params.ch = cfg.ch;
  params.buildBvTree = true;

  unsigned char* data = nullptr;
  int size = 0;
  if (!dtCreateNavMeshData(&params, &data, &size)) return false;
  return adopt(data, size);
}

bool NavMesh::load(const unsigned char* bytes, size_t size, const NavBuildSettings& s) {
  clear();
  settings_ = s;
  if (!bytes || size < sizeof(dtMeshHeader) || size > (1u << 30)) return false;
  // Detour checks the header's magic and version; the sizes it then trusts must fit.
  dtMeshHeader h;
  std::memcpy(&h, bytes, sizeof h);
  if (h.magic != DT_NAVMESH_MAGIC || h.version != DT_NAVMESH_VERSION || h.polyCount <= 0 || h.vertCount <= 0)
    return false;
  auto* data = static_cast<unsigned char*>(dtAlloc(int(size), DT_ALLOC_PERM));
  if (!data) return false;
  std::memcpy(data, bytes, size);
  return adopt(data, int(size));
}

bool NavMesh::adopt(unsigned char* data, int size) {
  tileData_.assign(data, data + size);
  mesh_ = dtAllocNavMesh();
  if (!mesh_ || dtStatusFailed(mesh_->init(data, size, DT_TILE_FREE_DATA))) {
    if (mesh_) {
      dtFreeNavMesh(mesh_);
    } else {
      dtFree(data);
    }
    mesh_ = nullptr;
    tileData_.clear();
    return false;
  }
  query_ = dtAllocNavMeshQuery();
  if (!query_ || dtStatusFailed(query_->init(mesh_, 2048))) {
    clear();
    return false;
  }
  return true;
}

bool NavMesh::nearestPoint(vec3 p, vec3& out, vec3 extents) const {
  if (!query_) return false;
  dtPolyRef ref = 0;
  float pt[3];
  // Detour can report success with a ref of 0 when the box holds no polygon, so both are tested.
  if (dtStatusFailed(query_->findNearestPoly(&p.x, &extents.x, filter_.get(), &ref, pt)) || !ref)
    return false;
  out = vec3(pt[0], pt[1], pt[2]);
  return true;
}

bool NavMesh::findPath(vec3 from, vec3 to, NavPath& out) const {
  out.points.clear();
  out.complete = false;
  if (!query_) return false;
  // Half-sizes of the search box: an end up to 2 aside and 4 above or below the mesh still finds a
  // polygon.
  const float ext[3] = {2, 4, 2};
  dtPolyRef startRef = 0, endRef = 0;
  float sp[3], ep[3];
  query_->findNearestPoly(&from.x, ext, filter_.get(), &startRef, sp);
  query_->findNearestPoly(&to.x, ext, filter_.get(), &endRef, ep);
  if (!startRef || !endRef) return false;
  dtPolyRef polys[kMaxPathPolys];
  int npolys = 0;
  dtStatus st = query_->findPath(startRef, endRef, sp, ep, filter_.get(), polys, &npolys, kMaxPathPolys);
  if (dtStatusFailed(st) || npolys == 0) return false;
  // A goal that cannot be reached still gives polygons leading towards it. The path is complete
  // only when the last one is the goal's own and the buffer held them all.
  out.complete = polys[npolys - 1] == endRef && !dtStatusDetail(st, DT_BUFFER_TOO_SMALL);
  float goal[3] = {ep[0], ep[1], ep[2]};
  // A partial path ends at the point of its last polygon that is closest to the goal.
  if (polys[npolys - 1] != endRef) query_->closestPointOnPoly(polys[npolys - 1], ep, goal, nullptr);
  float pts[kMaxPathPolys * 3];
  int npts = 0;
  // Pulls the corridor of polygons tight into corner points, from the snapped start to the goal.
  query_->findStraightPath(sp, goal, polys, npolys, pts, nullptr, nullptr, &npts, kMaxPathPolys);
  for (int i = 0; i < npts; ++i) out.points.emplace_back(pts[i * 3], pts[i * 3 + 1], pts[i * 3 + 2]);
  return !out.points.empty();
}

bool NavMesh::randomPointNear(vec3 center, float radius, Random& rng, vec3& out) const {
  if (!query_) return false;
  const float ext[3] = {2, 4, 2};
  dtPolyRef startRef = 0, ref = 0;
  float sp[3], pt[3];
  query_->findNearestPoly(&center.x, ext, filter_.get(), &startRef, sp);
  if (!startRef) return false;
  gRandom = &rng;
  // The radius limits which polygons are visited, not the point itself: a large polygon that
  // reaches into the circle can give a point outside it.
  dtStatus st = query_->findRandomPointAroundCircle(startRef, sp, radius, filter_.get(), drawUnit, &ref, pt);
  gRandom = nullptr;
  if (dtStatusFailed(st) || !ref) return false;
  out = vec3(pt[0], pt[1], pt[2]);
  return true;
}

bool NavMesh::raycast(vec3 from, vec3 to, vec3& hit) const {
  // Stays the answer when there is no mesh or no start polygon.
  hit = from;
  if (!query_) return false;
  const float ext[3] = {2, 4, 2};
  dtPolyRef startRef = 0;
  float sp[3];
  query_->findNearestPoly(&from.x, ext, filter_.get(), &startRef, sp);
  if (!startRef) return false;
  float t = 0, normal[3];
  dtPolyRef path[kMaxPathPolys];
  int n = 0;
  if (dtStatusFailed(
          query_->raycast(startRef, sp, &to.x, filter_.get(), &t, normal, path, &n, kMaxPathPolys)))
    return false;
  // Detour sets t to a huge value when no wall is met. Otherwise t is the share of the way
  // covered: from x = 0 to x = 10 with t = 0.25, hit is at 2.5.
  if (t >= 1) {
    hit = to;
    return true;
  }
  hit = vec3(sp[0], sp[1], sp[2]) + (to - vec3(sp[0], sp[1], sp[2])) * t;
  return false;
}

// ---- crowd ----

namespace {
constexpr unsigned char kMovingFlags = DT_CROWD_ANTICIPATE_TURNS | DT_CROWD_OPTIMIZE_VIS |
                                       DT_CROWD_OPTIMIZE_TOPO | DT_CROWD_OBSTACLE_AVOIDANCE |
                                       DT_CROWD_SEPARATION;
// Standing agents still make room for the others; path upkeep and velocity sampling
// have nothing to do for them.
constexpr unsigned char kIdleFlags = DT_CROWD_SEPARATION;
// Far off in a big crowd (stepped in one update of kSlowestRate) an agent walks its path and
// keeps its distance but samples no avoiding velocities: that sampling led the crowd's cost.
constexpr unsigned char kFarMovingFlags = kMovingFlags & ~DT_CROWD_OBSTACLE_AVOIDANCE;
// Viewer distances (metres) beyond which a big crowd steps an agent in one update of 2, of 4.
constexpr float kNearView = 10, kFarView = 20;
constexpr int kSlowestRate = 4;
// At least this many move targets handed on, and early wall scans, an update.
constexpr int kRequestsPerUpdate = 4;
constexpr int kEarlyScansPerUpdate = 2;
// Share of the squared re-scan distance past which an agent may be scanned early.
constexpr float kEarlyScanShare = 0.5f;
// Above kSmallCrowd agents the crowd trades some avoidance quality for time: fewer sample
// rings and a shorter neighbour range (a dense crowd has its nearest neighbours close).
float queryRange(float radius, int capacity) {
  // Goes by capacity, not by the current count, so grow() sets it anew for the agents it moves. A
  // radius of 0.5 gives a range of 6, or 3 in a big crowd.
  return radius * (capacity > NavCrowd::kSmallCrowd ? 6.f : 12.f);
}
}  // namespace

NavCrowd::NavCrowd(int initialAgents, float maxAgentRadius)
    : initialAgents_(std::clamp(initialAgents, 1, kMaxAgents)), maxRadius_(maxAgentRadius) {
  // A slot number of kHandleSlots or more would run into the epoch part of an id.
  static_assert(kMaxAgents <= kHandleSlots);
}

NavCrowd::~NavCrowd() { clear(); }

void NavCrowd::clear() {
  if (crowd_) dtFreeCrowd(crowd_);
  crowd_ = nullptr;
  mesh_ = nullptr;
  capacity_ = 0;
  slots_.clear();
  freeSlots_.clear();
  // A new epoch makes the ids given out before fail in index(). Staying below 2^20 keeps epoch *
  // 1024 + slot within an int.
  epoch_ = (epoch_ + 1) % (1u << 20);
  if (epoch_ == 0) epoch_ = 1;
}

dtCrowd* NavCrowd::makeCrowd(int capacity) const {
  dtCrowd* c = dtAllocCrowd();
  if (!c || !c->init(capacity, maxRadius_, mesh_->detourMesh())) {
    if (c) dtFreeCrowd(c);
    return nullptr;
  }
  // Medium avoidance quality: enough for a crowd of enemies, and cheap.
  dtObstacleAvoidanceParams p = *c->getObstacleAvoidanceParams(0);
  p.velBias = 0.5f;
  p.adaptiveDivs = 5;
  p.adaptiveRings = capacity > kSmallCrowd ? 1 : 2;
  p.adaptiveDepth = 2;
  // Set 0 is the one addAgent picks through obstacleAvoidanceType.
  c->setObstacleAvoidanceParams(0, &p);
  dtQueryFilter* f = c->getEditableFilter(0);
  f->setIncludeFlags(mesh_->filter().getIncludeFlags());
  f->setExcludeFlags(mesh_->filter().getExcludeFlags());
  return c;
}

bool NavCrowd::init(const NavMesh& mesh) {
  clear();
  if (!mesh.valid()) return false;
  mesh_ = &mesh;
  crowd_ = makeCrowd(initialAgents_);
  if (!crowd_) {
    clear();
    return false;
  }
  capacity_ = initialAgents_;
  return true;
}

// A Detour crowd's capacity is fixed at init, so growing means a second crowd. The old one is
// freed only after the move, and a failed allocation leaves it as it was.
bool NavCrowd::grow() {
  const int bigger = std::min(capacity_ * 2, kMaxAgents);
  if (bigger <= capacity_) return false;
  dtCrowd* next = makeCrowd(bigger);
  if (!next) return false;
  // Every agent moves over with its place, motion and request; its path is planned
  // again from there.
  for (Slot& slot : slots_) {
    // A reference: the slot takes the agent's new index below, while the caller's id stays the
    // same.
    int& i = slot.index;
    if (i < 0) continue;
    const dtCrowdAgent* a = crowd_->getAgent(i);
    dtCrowdAgentParams params = a->params;
    params.collisionQueryRange = queryRange(params.radius, bigger);
    const int j = next->addAgent(a->npos, &params);
    dtCrowdAgent* b = next->getEditableAgent(j);
    // Speeds and params are copied as they stand, already scaled by the slot's rate, which does
    // not change here.
    dtVcopy(b->vel, a->vel);
    dtVcopy(b->dvel, a->dvel);
    dtVcopy(b->nvel, a->nvel);
    switch (a->targetState) {
      case DT_CROWDAGENT_TARGET_NONE:
      case DT_CROWDAGENT_TARGET_FAILED:
        break;
      case DT_CROWDAGENT_TARGET_VELOCITY:
        next->requestMoveVelocity(j, a->targetPos);
        break;
      default:
        // The polygon ref stays good because both crowds run on the same mesh.
        next->requestMoveTarget(j, a->targetRef, a->targetPos);
    }
    i = j;
  }
  dtFreeCrowd(crowd_);
  crowd_ = next;
  capacity_ = bigger;
  return true;
}

int NavCrowd::index(int id) const {
  // An id from another epoch belongs to a crowd that has been cleared.
  if (!crowd_ || id < 0 || uint32_t(id / kHandleSlots) != epoch_) return -1;
  const size_t slot = size_t(id % kHandleSlots);
  if (slot >= slots_.size()) return -1;
  return slots_[slot].index;
}

int NavCrowd::addAgent(vec3 pos, const NavAgentSettings& s) {
  if (!crowd_) return -1;
  if (agentCount() >= capacity_ && !grow()) return -1;
  dtCrowdAgentParams p{};
  p.radius = std::min(s.radius, maxRadius_);
  p.height = s.height;
  p.maxAcceleration = s.acceleration;
  p.maxSpeed = s.speed;
  p.collisionQueryRange = queryRange(p.radius, capacity_);
  p.pathOptimizationRange = p.radius * 30;
  p.separationWeight = s.separationWeight;
  p.updateFlags = kIdleFlags;
  p.obstacleAvoidanceType = 0;
  p.queryFilterType = 0;
  int i = crowd_->addAgent(&pos.x, &p);
  if (i < 0) return -1;
  int slot;
  if (!freeSlots_.empty()) {
    slot = freeSlots_.back();
    freeSlots_.pop_back();
    slots_[size_t(slot)] = Slot{i};
  } else {
    slot = int(slots_.size());
    slots_.push_back(Slot{i});
    // Room to free every slot: an agent leaving mid-fight (a death) does not allocate.
    freeSlots_.reserve(slots_.capacity());
    early_.reserve(slots_.capacity());
  }
  return int(epoch_) * kHandleSlots + slot;
}

void NavCrowd::removeAgent(int id) {
  int i = index(id);
  if (i < 0) return;
  crowd_->removeAgent(i);
  slots_[size_t(id % kHandleSlots)] = Slot{};
  freeSlots_.push_back(id % kHandleSlots);
}

bool NavCrowd::hasAgent(int id) const { return index(id) >= 0; }

void NavCrowd::setMoving(size_t slot, bool moving) {
  slots_[slot].moving = moving;
  applyFlags(slot);
}

void NavCrowd::applyFlags(size_t slot) {
  const Slot& sl = slots_[slot];
  const unsigned char want = !sl.moving                ? kIdleFlags
                             : sl.rate == kSlowestRate ? kFarMovingFlags
                                                       : kMovingFlags;
  dtCrowdAgent* a = crowd_->getEditableAgent(sl.index);
  a->params.updateFlags = want;
}

bool NavCrowd::setTarget(int id, vec3 target) {
  int i = index(id);
  if (i < 0) return false;
  const float* ext = crowd_->getQueryHalfExtents();
  const float bigger[3] = {ext[0] * 4, ext[1] * 2, ext[2] * 4};
  dtPolyRef ref = 0;
  float pt[3];
  crowd_->getNavMeshQuery()->findNearestPoly(&target.x, bigger, crowd_->getFilter(0), &ref, pt);
  if (!ref) return false;
  const size_t slot = size_t(id % kHandleSlots);
  setMoving(slot, true);
  Slot& sl = slots_[slot];
  sl.pending = true;
  sl.pendingRef = ref;
  sl.pendingAt = vec3(pt[0], pt[1], pt[2]);
  return true;
}

void NavCrowd::stop(int id) {
  int i = index(id);
  if (i < 0) return;
  slots_[size_t(id % kHandleSlots)].pending = false;
  crowd_->resetMoveTarget(i);
  const float zero[3] = {0, 0, 0};
  crowd_->requestMoveVelocity(i, zero);
  setMoving(size_t(id % kHandleSlots), false);
}

void NavCrowd::setSpeed(int id, float speed) {
  int i = index(id);
  if (i < 0) return;
  dtCrowdAgentParams p = crowd_->getAgent(i)->params;
  // maxSpeed is stored multiplied by the rate, as setRate does: 3 m/s at rate 2 is kept as 6.
  p.maxSpeed = speed * float(slots_[size_t(id % kHandleSlots)].rate);
  crowd_->updateAgentParameters(i, &p);
}

void NavCrowd::setViewDistance(int id, float metres) {
  if (index(id) >= 0) slots_[size_t(id % kHandleSlots)].viewDistance = metres;
}

void NavCrowd::setRate(size_t slot, int rate) {
  Slot& sl = slots_[slot];
  if (sl.rate == rate) return;
  dtCrowdAgent* a = crowd_->getEditableAgent(sl.index);
  const float k = float(rate) / float(sl.rate);
  dtVscale(a->vel, a->vel, k);
  dtVscale(a->dvel, a->dvel, k);
  dtVscale(a->nvel, a->nvel, k);
  if (a->targetState == DT_CROWDAGENT_TARGET_VELOCITY) dtVscale(a->targetPos, a->targetPos, k);
  a->params.maxSpeed *= k;
  a->params.maxAcceleration *= k * k;
  a->params.separationWeight *= k;  // it pushes in speed units
  sl.rate = rate;
  applyFlags(slot);
}

void NavCrowd::issueRequests() {
  // Each request costs a short search and a fresh wall scan in the update that takes it.
  int budget = std::max(kRequestsPerUpdate, agentCount() / 8);
  const size_t n = slots_.size();
  for (size_t k = 0; k < n && budget > 0; ++k) {
    const size_t s = (requestCursor_ + k) % n;
    Slot& sl = slots_[s];
    if (sl.index < 0 || !sl.pending) continue;
    sl.pending = false;
    crowd_->requestMoveTarget(sl.index, dtPolyRef(sl.pendingRef), &sl.pendingAt.x);
    --budget;
    requestCursor_ = s + 1;
  }
}

void NavCrowd::refreshBoundaries() {
  // Detour re-scans an agent's walls once it has gone a quarter of its query range from
  // the last scan; agents walking side by side all get there in the same update. A few
  // that are most of the way there are scanned ahead of time instead.
  early_.clear();
  // A big crowd steps its agents in turns already, and there the extra scans cost more
  // than the spread saves.
  if (agentCount() > kSmallCrowd) return;
  const size_t budget = size_t(kEarlyScansPerUpdate);
  for (const Slot& sl : slots_) {
    if (sl.index < 0 || !sl.moving) continue;
    const dtCrowdAgent* a = crowd_->getAgent(sl.index);
    if (a->state != DT_CROWDAGENT_STATE_WALKING || a->corridor.getPathCount() == 0) continue;
    const float thr = a->params.collisionQueryRange * 0.25f;
    const float share = dtVdist2DSqr(a->npos, a->boundary.getCenter()) / (thr * thr);
    // At or past the threshold Detour scans it anyway; a reset boundary is far off.
    if (share > kEarlyScanShare && share < 1) early_.push_back({share, sl.index});
  }
  // The farthest gone first; the index breaks ties so that every run picks the same.
  auto first = [](const std::pair<float, int>& a, const std::pair<float, int>& b) {
    return a.first != b.first ? a.first > b.first : a.second < b.second;
  };
  if (early_.size() > budget) {
    std::nth_element(early_.begin(), early_.begin() + std::ptrdiff_t(budget), early_.end(), first);
    early_.resize(budget);
  }
  // The crowd's own query, as its update uses it; it hands it out const only.
  dtNavMeshQuery* q = const_cast<dtNavMeshQuery*>(crowd_->getNavMeshQuery());
  for (const auto& [share, i] : early_) {
    dtCrowdAgent* a = crowd_->getEditableAgent(i);
    a->boundary.update(a->corridor.getFirstPoly(), a->npos, a->params.collisionQueryRange, q,
                       crowd_->getFilter(a->params.queryFilterType));
  }
}

void NavCrowd::update(float dt) {
  if (!crowd_ || !(dt > 0)) return;
  ++updates_;
  const bool big = agentCount() > kSmallCrowd;
  skipped_.clear();
  for (size_t s = 0; s < slots_.size(); ++s) {
    Slot& sl = slots_[s];
    if (sl.index < 0) continue;
    dtCrowdAgent* a = crowd_->getEditableAgent(sl.index);
    const bool standing = !sl.moving;
    // A rate changes where a round of the slowest one starts: there the steps of every
    // rate have covered all the updates before.
    const uint64_t turn = updates_ + s;
    if (turn % kSlowestRate == 1) {
      int rate = 1;
      if (big)
        rate = sl.viewDistance > kFarView ? kSlowestRate : sl.viewDistance > kNearView || standing ? 2 : 1;
      setRate(s, rate);
    }
    // Detour leaves agents in no walking state out of everything but the others'
    // neighbour lists: skipped agents still make room and are avoided.
    if (sl.rate > 1 && turn % uint64_t(sl.rate) != 0 && a->state == DT_CROWDAGENT_STATE_WALKING) {
      a->state = DT_CROWDAGENT_STATE_INVALID;
      skipped_.push_back(sl.index);
      sl.unstepped += dt;
    } else {
      sl.unstepped = 0;
    }
  }
  issueRequests();
  refreshBoundaries();
  crowd_->update(dt, nullptr);
  for (int i : skipped_) crowd_->getEditableAgent(i)->state = DT_CROWDAGENT_STATE_WALKING;
}

vec3 NavCrowd::position(int id) const {
  int i = index(id);
  if (i < 0) return vec3(0);
  const float* p = crowd_->getAgent(i)->npos;
  const vec3 at(p[0], p[1], p[2]);
  // Detour's place dates from the last step, so the ground covered since is added: 3 m/s over two
  // skipped updates of 0.02 s puts the agent 0.12 m further on.
  return at + velocity(id) * slots_[size_t(id % kHandleSlots)].unstepped;
}

vec3 NavCrowd::velocity(int id) const {
  int i = index(id);
  if (i < 0) return vec3(0);
  const float* v = crowd_->getAgent(i)->vel;
  // Takes the rate back out, so callers see the real speed whatever the rate.
  return vec3(v[0], v[1], v[2]) / float(slots_[size_t(id % kHandleSlots)].rate);
}

bool NavCrowd::target(int id, vec3& out) const {
  int i = index(id);
  if (i < 0) return false;
  if (const Slot& sl = slots_[size_t(id % kHandleSlots)]; sl.pending) {
    out = sl.pendingAt;
    return true;
  }
  const dtCrowdAgent* a = crowd_->getAgent(i);
  if (a->targetState == DT_CROWDAGENT_TARGET_NONE || a->targetState == DT_CROWDAGENT_TARGET_FAILED ||
      a->targetState == DT_CROWDAGENT_TARGET_VELOCITY)
    return false;
  out = vec3(a->targetPos[0], a->targetPos[1], a->targetPos[2]);
  return true;
}

// Each slot is either in use or listed as free.
int NavCrowd::agentCount() const { return int(slots_.size() - freeSlots_.size()); }

}  // namespace tz
