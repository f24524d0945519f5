#include <DetourCrowd.h>
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "engine/nav/navmesh.h"
#include "engine/physics/physics.h"
#include "platform/random.h"

using namespace tz;

namespace {

// A 60 × 60 arena: outer walls, a 6 × 6 grid of cover blocks and a few long walls.
std::vector<vec3> arenaTriangles() {
  std::vector<vec3> t;
  boxTriangles({0, -0.5f, 0}, {60, 1, 60}, t);
  for (float s : {-1.f, 1.f}) {
    boxTriangles({s * 30.5f, 2, 0}, {1, 4, 62}, t);
    boxTriangles({0, 2, s * 30.5f}, {62, 4, 1}, t);
  }
  for (int i = 0; i < 6; ++i)
    for (int j = 0; j < 6; ++j)
      boxTriangles({-20 + 8.f * float(i), 0.75f, -20 + 8.f * float(j)}, {2, 1.5f, 1.2f}, t);
  boxTriangles({-10, 1.5f, 0}, {1, 3, 14}, t);
  boxTriangles({10, 1.5f, 0}, {1, 3, 14}, t);
  boxTriangles({0, 1.5f, 16}, {16, 3, 1}, t);
  boxTriangles({0, 1.5f, -16}, {16, 3, 1}, t);
  return t;
}

void BM_NavBuild_Arena60(benchmark::State& state) {
  std::vector<vec3> tris = arenaTriangles();
  int polys = 0;
  for (auto _ : state) {
    NavMesh mesh;
    benchmark::DoNotOptimize(mesh.build(tris));
    polys = mesh.polygonCount();
  }
  state.counters["polys"] = polys;
  state.counters["tris"] = double(tris.size() / 3);
}
BENCHMARK(BM_NavBuild_Arena60)->Unit(benchmark::kMillisecond);

NavMesh& arenaMesh() {
  static NavMesh* m = [] {
    auto* mesh = new NavMesh;
    mesh->build(arenaTriangles());
    return mesh;
  }();
  return *m;
}

// Agents crossing the arena, sent to fresh targets every 4 seconds; the same sequence in
// the engine's crowd and in the bare baseline, which steps the engine's own dtCrowd (so
// the avoidance settings and agent parameters are the same).
struct CrowdRun {
  NavCrowd crowd;
  std::vector<int> ids;
  Random rng{11};
  int step = 0;
  explicit CrowdRun(int agents) {
    crowd.init(arenaMesh());
    const int side = int(std::ceil(std::sqrt(float(agents))));
    for (int i = 0; i < agents; ++i) {
      vec3 p;
      arenaMesh().nearestPoint(
          {-26 + 52.f * float(i % side) / float(side), 0, -26 + 52.f * float(i / side) / float(side)}, p);
      ids.push_back(crowd.addAgent(p, 0.4f, 3.5f));
    }
    retarget();
  }
  void retarget() {
    for (int id : ids) crowd.setTarget(id, {rng.rangef(-27, 27), 0, rng.rangef(-27, 27)});
  }
  void tick() {
    if (++step % 200 == 0) retarget();
  }
};

void BM_Crowd_BareDetourUpdate(benchmark::State& state) {
  CrowdRun run(int(state.range(0)));
  dtCrowd* raw = run.crowd.detourCrowd();
  float sum = 0;
  for (auto _ : state) {
    raw->update(0.02f, nullptr);
    for (int i = 0; i < raw->getAgentCount(); ++i) sum += raw->getAgent(i)->npos[0];
    run.tick();
  }
  benchmark::DoNotOptimize(sum);
}
BENCHMARK(BM_Crowd_BareDetourUpdate)->Arg(16)->Arg(256)->Unit(benchmark::kMicrosecond);

// The engine's crowd as the enemy AI drives it: update, then each agent's position
// and velocity read through its handle.
void BM_Crowd_NavCrowd(benchmark::State& state) {
  CrowdRun run(int(state.range(0)));
  vec3 sum(0);
  for (auto _ : state) {
    run.crowd.update(0.02f);
    for (int id : run.ids) sum += run.crowd.position(id) + run.crowd.velocity(id);
    run.tick();
  }
  benchmark::DoNotOptimize(sum);
  int moving = 0;
  for (int id : run.ids) moving += glm::length(run.crowd.velocity(id)) > 0.1f;
  state.counters["agents"] = double(run.crowd.agentCount());
  state.counters["moving"] = moving;
}
BENCHMARK(BM_Crowd_NavCrowd)->Arg(16)->Arg(256)->Unit(benchmark::kMicrosecond);

void BM_NavPath_AcrossArena(benchmark::State& state) {
  NavMesh& mesh = arenaMesh();
  Random rng(2);
  std::vector<std::pair<vec3, vec3>> pairs;
  for (int i = 0; i < 64; ++i)
    pairs.push_back(
        {{rng.rangef(-27, 27), 0, rng.rangef(-27, 27)}, {rng.rangef(-27, 27), 0, rng.rangef(-27, 27)}});
  NavPath p;
  size_t i = 0;
  for (auto _ : state) {
    auto& q = pairs[i++ & 63];
    benchmark::DoNotOptimize(mesh.findPath(q.first, q.second, p));
  }
}
BENCHMARK(BM_NavPath_AcrossArena)->Unit(benchmark::kMicrosecond);

}  // namespace
