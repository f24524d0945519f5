// One-metre colour tiles shared by the props and landmarks, and the reliefs that follow
// them, plus the writer for a prop whose paints name their tile.
#pragma once
#include "mesh_builder.h"

namespace modelgen {

// Tiles of one metre for the yard's materials, seamless, at the colour prints' density.
using Tile = std::vector<uint8_t>;
constexpr int kTile = surfaces::kPrintSize;

inline float grain(int x, int y, uint32_t seed) { return surfaces::hash01(x, y, seed); }

inline Tile tile(const std::function<vec3(int, int)>& px) {
  Tile out(size_t(kTile) * kTile * 3);
  for (int y = 0; y < kTile; ++y)
    for (int x = 0; x < kTile; ++x) {
      vec3 c = glm::clamp(px(x, y), vec3(0), vec3(1));
      for (int k = 0; k < 3; ++k) out[(size_t(y) * kTile + x) * 3 + k] = uint8_t(std::lround(c[k] * 255));
    }
  return out;
}

// Bricks of 25 × 12.5 cm in running bond, a tone per brick, light mortar.
inline Tile brick() {
  return tile([](int x, int y) {
    int row = y / 8, xs = (x + (row % 2) * 8) % kTile, brickX = xs / 16;
    if (y % 8 == 7 || xs % 16 == 15) return vec3(0.72f, 0.7f, 0.64f);
    float tone = 0.82f + 0.18f * grain(brickX, row, 3) + 0.05f * grain(x, y, 4);
    return vec3(0.66f, 0.33f, 0.22f) * tone;
  });
}
// The bricks' relief, its mortar joints on the print's (the last texel row and column
// of each brick, so the grooves are shifted half a joint).
inline float brickRelief(float u, float v) {
  const float row = std::floor(v * 8 + 1.0f / 16);
  const float x = surfaces::fract(u * 4 + (int(row) % 2 ? 0.5f : 0.0f) + 1.0f / 32);
  const float y = surfaces::fract(v * 8 + 1.0f / 16);
  return std::min(surfaces::boardProfile(x, 0.04f), surfaces::boardProfile(y, 0.08f));
}

// Cast concrete: fine speckle, faint pour lines every half metre.
inline Tile concrete() {
  return tile([](int x, int y) {
    float v = 0.9f + 0.1f * grain(x / 2, y / 2, 5) - (y % 32 == 0 ? 0.06f : 0.0f);
    return vec3(v);
  });
}

// Diagonal yellow and black bands, half a metre apart.
inline Tile hazard() {
  return tile([](int x, int y) {
    bool dark = ((x + y) % 32) >= 16;
    float wear = 0.9f + 0.1f * grain(x, y, 6);
    return (dark ? vec3(0.1f, 0.1f, 0.1f) : vec3(0.95f, 0.72f, 0.1f)) * wear;
  });
}

// Burlap: a fine weave, a few darker threads.
inline Tile burlap() {
  return tile([](int x, int y) {
    float weave = (x + y) % 2 ? 0.95f : 1.0f;
    float thread = (x % 16 == 5 || y % 16 == 11) ? 0.92f : 1.0f;
    return vec3(weave * thread * (0.94f + 0.06f * grain(x, y, 7)));
  });
}

// Corrugated steel: ribs every 25 cm, lit on one flank, in shadow on the other.
inline Tile corrugated() {
  return tile([](int x, int y) {
    const float rib[8] = {1.0f, 0.97f, 0.9f, 0.8f, 0.74f, 0.8f, 0.9f, 0.97f};
    return vec3(rib[(x % 16) / 2] * (0.95f + 0.05f * grain(x, y, 8)));
  });
}
// The ribs' relief, crests where the print is lightest.
inline float ribRelief(float u, float) { return 0.5f + 0.5f * std::cos(2 * surfaces::kPi * u * 4); }

// A prop with textured materials. Paints name their tile by index into `tiles`.
inline void writeProp(const fs::path& out, const std::string& file, const std::vector<Paint>& paints,
                      const std::vector<Tile>& tiles, const std::function<void(MeshBuilder&)>& shape,
                      const std::map<std::string, vec3>& markers = {}) {
  GltfFile f;
  std::map<int, int> texture;  // tile -> the file's texture, for the tiles the paints use
  for (Paint p : paints) {
    if (p.texture >= 0) {
      auto [it, added] = texture.try_emplace(p.texture, 0);
      if (added) it->second = f.addTexture(tiles[p.texture], kTile, kTile);
      p.texture = it->second;
    }
    f.addMaterial(p);
  }
  writeMeshFile(f, out, file, shape, markers);
}

}  // namespace modelgen
