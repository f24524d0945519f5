// The arenas' landmarks: city buildings, adobe houses, snow huts, the docks' crane and
// warehouses, the factory hall's walls, roof, trusses, pillars and machines.
#pragma once
#include <filesystem>

namespace modelgen {

void buildLandmarks(const std::filesystem::path& out);

}  // namespace modelgen
