// Reading a model file as a level's first load does: from its baked form beside it, and
// from the .glb itself (glTF parse and image decode), the figure the baked form replaces.
#include <benchmark/benchmark.h>

#include "engine/bounded_file.h"
#include "engine/model/gltf_loader.h"
#include "engine/model/model_bake.h"

namespace tz {
namespace {

const std::string kSoldier = std::string(TZ_BUILD_ASSETS) + "/models/soldier_enemy.glb";

// loadGltf takes the baked form when it matches the file (the build bakes every .glb).
void BM_ModelLoadBaked(benchmark::State& state) {
  for (auto _ : state) {
    Model m = loadGltf(kSoldier);
    benchmark::DoNotOptimize(m.meshes.data());
  }
}
BENCHMARK(BM_ModelLoadBaked)->Unit(benchmark::kMicrosecond);

// Baseline: the same file read and loaded from its glTF bytes into the same Model.
void BM_ModelLoadGlbBaseline(benchmark::State& state) {
  for (auto _ : state) {
    std::string bytes, error;
    readBoundedFile(kSoldier, kMaxModelBytes, bytes, error, "model");
    Model m = loadGltfBytes(bytes, true, kSoldier, std::string(TZ_BUILD_ASSETS) + "/models");
    benchmark::DoNotOptimize(m.meshes.data());
  }
}
BENCHMARK(BM_ModelLoadGlbBaseline)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace tz
