// Surface detail for the models: relief (height fields baked into tangent-space normal
// maps) and the soldier's uniform prints. Every map is one seamless tile per metre, in
// texture space: u along the tangent, v along the bitangent (image rows go with v).
#pragma once
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <glm/glm.hpp>
#include <vector>

namespace surfaces {

constexpr float kPi = 3.14159265f;
// Texels per metre: colour prints stay coarse (crisp pixels), relief is finer.
constexpr int kPrintSize = 64;
constexpr int kReliefSize = 128;

inline float fract(float x) { return x - std::floor(x); }

inline uint32_t hash(int x, int y, uint32_t seed) {
  uint32_t h = uint32_t(x) * 374761393u + uint32_t(y) * 668265263u + seed * 2246822519u;
  h = (h ^ (h >> 13)) * 1274126177u;
  return h ^ (h >> 16);
}
inline float hash01(int x, int y, uint32_t seed) { return float(hash(x, y, seed) & 0xffffff) / 16777215.0f; }

// Smooth value noise in [0, 1] over a lattice of cellsU × cellsV per tile, wrapping at
// the tile's edges so the tile repeats without a seam.
inline float noise(float u, float v, int cellsU, int cellsV, uint32_t seed) {
  const float x = fract(u) * float(cellsU), y = fract(v) * float(cellsV);
  const int x0 = int(std::floor(x)), y0 = int(std::floor(y));
  const float fx = x - float(x0), fy = y - float(y0);
  auto at = [&](int i, int j) {
    return hash01((i % cellsU + cellsU) % cellsU, (j % cellsV + cellsV) % cellsV, seed);
  };
  const float sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
  const float a = at(x0, y0) + (at(x0 + 1, y0) - at(x0, y0)) * sx;
  const float b = at(x0, y0 + 1) + (at(x0 + 1, y0 + 1) - at(x0, y0 + 1)) * sx;
  return a + (b - a) * sy;
}

// 1 on a board's face, falling to 0 in the groove at its edges; f is the place across the
// board (0..1), groove the share of the board the groove takes on each side.
inline float boardProfile(float f, float groove) {
  const float d = std::min(f, 1 - f);
  const float t = std::clamp(d / groove, 0.0f, 1.0f);
  return t * t * (3 - 2 * t);
}

// ---------------------------------------------------------------- relief (height, 0..1)

// Crate planks: boards along u, six per metre, with a stretched grain.
inline float planks(float u, float v) {
  const float board = std::floor(v * 6);
  const float grain = noise(u + board * 0.37f, v, 6, 48, 11);
  return 0.8f * boardProfile(fract(v * 6), 0.1f) + 0.2f * grain;
}
// Rough-sawn timber: grain along v (posts stand upright), a few knots.
inline float grain(float u, float v) {
  const float g = noise(u, v, 40, 4, 21);
  const float knot = noise(u, v, 6, 3, 22);
  return 0.7f * g + 0.3f * std::pow(knot, 4.0f);
}
// Decking and slats: boards along u, eight per metre.
inline float deck(float u, float v) {
  return 0.85f * boardProfile(fract(v * 8), 0.08f) + 0.15f * noise(u, v, 4, 64, 31);
}
// Concrete blocks 0.5 × 0.25 m in running bond, bevelled into the mortar, with pits.
inline float blocks(float u, float v) {
  const float row = std::floor(v * 4);
  const float x = fract(u * 2 + (int(row) % 2 ? 0.5f : 0.0f));
  const float y = fract(v * 4);
  const float edge = std::min(boardProfile(x, 0.05f), boardProfile(y, 0.1f));
  const float pits = noise(u, v, 32, 32, 41);
  return 0.85f * edge + 0.15f * pits * edge;
}
// Corrugated roof sheet: sixteen ridges per metre across u.
inline float corrugated(float u, float) { return 0.5f + 0.5f * std::sin(2 * kPi * u * 16); }
// Uniform cloth: a ripstop grid every 6 cm over creases.
inline float ripstop(float u, float v) {
  auto line = [](float f) { return std::max(0.0f, 1 - std::abs(fract(f) - 0.5f) * 8); };
  const float grid = std::max(line(u * 16 + 0.5f), line(v * 16 + 0.5f));
  return 0.3f * grid + 0.7f * noise(u, v, 5, 7, 51);
}
// Twill: fine diagonal ribs over creases.
inline float twill(float u, float v) {
  return 0.15f * (0.5f + 0.5f * std::sin(2 * kPi * (u + v) * 32)) + 0.85f * noise(u, v, 5, 7, 52);
}
// Plain weave, nearly smooth, over creases.
inline float weave(float u, float v) {
  const float w = 0.5f + 0.5f * std::sin(2 * kPi * u * 32) * std::sin(2 * kPi * v * 32);
  return 0.15f * w + 0.85f * noise(u, v, 5, 7, 53);
}
// Load-bearing vest: webbing straps every 6 cm with bar tacks every 12.5 cm.
inline float webbing(float u, float v) {
  const float strap = boardProfile(std::clamp(fract(v * 16) / 0.7f, 0.0f, 1.0f), 0.15f);
  const float tack = std::abs(fract(u * 8) - 0.5f) < 0.03f ? 0.5f : 1.0f;
  return strap * tack * 0.85f + 0.15f * noise(u, v, 64, 64, 61);
}
// Pouches, belts and packs: coarse nylon.
inline float cordura(float u, float v) {
  return noise(u, v, 64, 64, 71) * 0.6f + 0.4f * hash01(int(u * 128), int(v * 128), 72);
}
// Stippled grip: a rough texel-sized tooth.
inline float stipple(float u, float v) { return hash01(int(fract(u) * 128), int(fract(v) * 128), 81); }

// Bakes a height field into a tangent-space normal map (RGB, n × 0.5 + 0.5). depth is
// how far the relief stands at its full height, in metres; slopes come from central
// differences over the wrapped tile.
template <class Height>
std::vector<uint8_t> normalMap(Height h, float depth, int size = kReliefSize) {
  std::vector<float> field(size_t(size) * size);
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) field[size_t(y) * size + x] = h((x + 0.5f) / size, (y + 0.5f) / size);
  auto at = [&](int x, int y) { return field[size_t((y + size) % size) * size + (x + size) % size]; };
  // A difference spans two texels, 2 / size metres: slope = depth × difference × size / 2.
  const float perTexel = depth * float(size) * 0.5f;
  std::vector<uint8_t> out(size_t(size) * size * 3);
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      const float du = (at(x + 1, y) - at(x - 1, y)) * perTexel,
                  dv = (at(x, y + 1) - at(x, y - 1)) * perTexel;
      const glm::vec3 n = glm::normalize(glm::vec3(-du, -dv, 1));
      for (int c = 0; c < 3; ++c)
        out[(size_t(y) * size + x) * 3 + c] = uint8_t(std::lround((n[c] * 0.5f + 0.5f) * 255));
    }
  return out;
}

// ---------------------------------------------------------------- uniform prints

enum class Print { Woodland, Digital, Tiger, Splinter, Plain };
struct Palette {
  glm::vec3 base, mid, dark, accent;
};

// Four tones: most of the cloth in base, patches of mid and dark, a few accent specks.
inline std::vector<uint8_t> print(Print kind, const Palette& p, uint32_t seed, int size = kPrintSize) {
  std::vector<uint8_t> out(size_t(size) * size * 3);
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      const float u = (x + 0.5f) / size, v = (y + 0.5f) / size;
      glm::vec3 c = p.base;
      switch (kind) {
        case Print::Woodland: {
          const float a = noise(u, v, 6, 6, seed), b = noise(u, v, 8, 8, seed + 1);
          if (a > 0.58f) c = p.mid;
          if (b > 0.64f) c = p.dark;
          if (a < 0.22f && b < 0.4f) c = p.accent;
          break;
        }
        case Print::Digital: {
          // Blocky: the noise read at 4-texel squares.
          const float qu = (std::floor(u * size / 4) + 0.5f) * 4 / size,
                      qv = (std::floor(v * size / 4) + 0.5f) * 4 / size;
          const float a = noise(qu, qv, 8, 8, seed), b = noise(qu, qv, 10, 10, seed + 1);
          if (a > 0.55f) c = p.mid;
          if (b > 0.62f) c = p.dark;
          if (a < 0.25f && b < 0.35f) c = p.accent;
          break;
        }
        case Print::Tiger: {
          // Broken stripes across u, wavering along it.
          const float w = std::sin(2 * kPi * (v * 7 + 0.35f * noise(u, v, 4, 2, seed)));
          const float gap = noise(u, v, 8, 4, seed + 1);
          if (w > 0.55f && gap > 0.35f)
            c = p.dark;
          else if (w < -0.7f && gap > 0.5f)
            c = p.mid;
          break;
        }
        case Print::Splinter: {
          // Angular shards: the noise on a sheared, coarse lattice, thresholded.
          const float a =
              noise(std::floor((u + v * 0.5f) * 10) / 10, std::floor((v - u * 0.3f) * 6) / 6, 10, 6, seed);
          if (a > 0.62f)
            c = p.dark;
          else if (a > 0.45f)
            c = p.mid;
          if (std::abs(fract(u * 16 + v * 8) - 0.5f) < 0.04f && a < 0.3f) c = p.accent;  // rain streaks
          break;
        }
        case Print::Plain:
          c = glm::mix(p.base, p.mid, 0.25f * noise(u, v, 4, 4, seed));
          break;
      }
      // A slight grain of the dye, so large plain areas do not read as flat plastic.
      c *= 0.94f + 0.06f * hash01(x, y, seed + 9);
      for (int k = 0; k < 3; ++k)
        out[(size_t(y) * size + x) * 3 + k] = uint8_t(std::lround(std::clamp(c[k], 0.0f, 1.0f) * 255));
    }
  return out;
}

}  // namespace surfaces
