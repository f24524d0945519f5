// The arenas' landmarks, at true size with their origin on the ground (the machine, as
// cover, fits the unit box like the container). Fronts face +z; a scene turns them.
#include "landmarks.h"

#include <cmath>

#include "tiles.h"

namespace modelgen {
namespace {

// ---------------------------------------------------------------- prints

// Lime plaster and adobe render: soft blotches, a fine speckle; the paint gives the hue.
Tile plaster() {
  return tile([](int x, int y) {
    const float u = float(x) / kTile, v = float(y) / kTile;
    const float blot = surfaces::noise(u, v, 6, 6, 61), speck = grain(x, y, 62);
    return vec3(0.86f + 0.1f * blot + 0.04f * speck);
  });
}
float plasterRelief(float u, float v) {
  return 0.6f * surfaces::noise(u, v, 8, 8, 71) + 0.4f * surfaces::noise(u, v, 32, 32, 72);
}

// Weatherboards: four a metre, a tone each, a dark shadow line under each.
Tile boards() {
  return tile([](int x, int y) {
    const int board = y / 16;
    if (y % 16 == 15) return vec3(0.45f);
    return vec3((0.8f + 0.15f * grain(0, board, 63)) * (0.95f + 0.05f * grain(x / 4, y, 64)));
  });
}
float boardsRelief(float u, float v) {
  return 0.85f * surfaces::boardProfile(surfaces::fract(v * 4 + 1.0f / 64), 0.06f) +
         0.15f * surfaces::noise(u, v, 4, 24, 65);
}

// Wind-packed snow: soft drifts and a crust.
float snowRelief(float u, float v) {
  return 0.7f * surfaces::noise(u, v, 4, 4, 91) + 0.3f * surfaces::noise(u, v, 16, 16, 92);
}

enum LandmarkTile { kBrickTile, kConcreteTile, kHazardTile, kCorrugatedTile, kPlasterTile, kBoardsTile };

const Paint kBrickWall{"Brick", {1, 1, 1}, 0.9f, 0, {0, 0, 0}, kBrickTile, {brickRelief, 0.008f}};
const Paint kCast{"Concrete", {0.66f, 0.65f, 0.62f}, 0.95f, 0, {0, 0, 0}, kConcreteTile};
const Paint kStucco{"Stucco",     {0.86f, 0.82f, 0.74f},  0.9f, 0, {0, 0, 0},
                    kPlasterTile, {plasterRelief, 0.006f}};
const Paint kAdobe{"Adobe", {0.8f, 0.6f, 0.42f}, 0.95f, 0, {0, 0, 0}, kPlasterTile, {plasterRelief, 0.012f}};
const Paint kHazardBand{"Hazard", {1, 1, 1}, 0.7f, 0, {0, 0, 0}, kHazardTile};
const Paint kDarkGlass{"Glass", {0.1f, 0.13f, 0.17f}, 0.1f, 0.3f};
// A lit room behind the glass: reads warm at night, a pale pane by day.
const Paint kLitWindow{"LitWindow", {0.9f, 0.78f, 0.55f}, 0.3f, 0, {1.15f, 0.9f, 0.5f}};
const Paint kFrameSteel{"Frame", {0.22f, 0.22f, 0.24f}, 0.5f, 0.6f};
const Paint kTar{"RoofTar", {0.2f, 0.2f, 0.21f}, 0.95f};
const Paint kTimber{"Timber", {0.42f, 0.29f, 0.17f}, 0.9f, 0, {0, 0, 0}, -1, {surfaces::grain, 0.005f}};
const Paint kShade{"Shade", {0.09f, 0.08f, 0.07f}, 0.95f};

// A flat pane facing +z (glass, a window frame): one quad, as its sides would never be seen.
void pane(MeshBuilder& b, int paint, vec3 c, vec2 size) {
  const vec2 h = size / 2.0f;
  b.quad(paint, 0, {c.x - h.x, c.y - h.y, c.z}, {c.x + h.x, c.y - h.y, c.z}, {c.x + h.x, c.y + h.y, c.z},
         {c.x - h.x, c.y + h.y, c.z});
}

// ---------------------------------------------------------------- the city block

// A town building, `height` tall over a 15.6 × 6 m footprint, its street front at +z:
// a shop floor of 4 m (plate glass, a door, an awning), floors of 3 m above it, six
// windows a floor, a band and a cornice. About a third of the rooms are lit.
constexpr float kBlockWidth = 15.6f, kBlockDepth = 6;
void building(MeshBuilder& b, float height, uint32_t seed) {
  enum { kWallPaint, kTrimPaint, kGlassPaint, kLitPaint, kFramePaint, kAwningPaint, kRoofPaint };
  const float w = kBlockWidth, d = kBlockDepth, front = d / 2;
  b.box(kWallPaint, 0, at({0, height / 2, 0}), {w, height, d});
  b.box(kRoofPaint, 0, at({0, height + 0.01f, 0}), {w - 0.6f, 0.02f, d - 0.6f});    // roof inside the parapet
  b.box(kTrimPaint, 0, at({0, height - 0.25f, 0.1f}), {w + 0.3f, 0.5f, d + 0.2f});  // cornice
  b.box(kTrimPaint, 0, at({0, 4.1f, front + 0.06f}), {w, 0.25f, 0.12f});            // band over the shop
  b.box(kTrimPaint, 0, at({0, 0.3f, front + 0.03f}), {w, 0.6f, 0.06f});             // plinth
  // Shop floor: two plate windows either side of a door, under an awning.
  for (float x : {-4.4f, 4.4f}) {
    b.box(kFramePaint, 0, at({x, 2.0f, front + 0.03f}), {5.2f, 2.6f, 0.06f});
    b.box(kLitPaint, 0, at({x, 2.0f, front + 0.05f}), {5.0f, 2.4f, 0.04f});
  }
  b.box(kFramePaint, 0, at({0, 1.3f, front + 0.03f}), {1.4f, 2.6f, 0.06f});
  b.box(kGlassPaint, 0, at({0, 1.3f, front + 0.05f}), {1.2f, 2.4f, 0.04f});
  b.box(kAwningPaint, 0, at({0, 3.55f, front + 0.23f}, {20, 0, 0}), {w - 1.0f, 0.05f, 0.48f});
  // Upper floors: a sill course and a lintel course along each, the windows panes in a frame.
  const int floors = int((height - 4.6f) / 3);
  for (int f = 0; f < floors; ++f) {
    const float sill = 4.9f + 3.0f * float(f);
    b.box(kTrimPaint, 0, at({0, sill - 0.05f, front + 0.06f}), {w - 0.6f, 0.1f, 0.12f});
    b.box(kTrimPaint, 0, at({0, sill + 1.83f, front + 0.04f}), {w - 0.6f, 0.12f, 0.08f});
    for (int c = 0; c < 6; ++c) {
      const float x = -6.5f + 2.6f * float(c);
      const bool lit = surfaces::hash01(c, f, seed) < 0.35f;
      pane(b, kFramePaint, {x, sill + 0.85f, front + 0.01f}, {1.4f, 1.8f});
      pane(b, lit ? kLitPaint : kGlassPaint, {x, sill + 0.85f, front + 0.02f}, {1.2f, 1.6f});
    }
  }
}

// ---------------------------------------------------------------- the desert village

// A flat-roofed adobe house, width × height × depth, its door at +z: a parapet round the
// roof, roof beams poking out under it, small deep windows, a wooden door with a lintel.
// `roofRoom` adds a room on the roof at the back (the house's height includes it).
void adobeHouse(MeshBuilder& b, vec3 size, bool roofRoom) {
  enum { kWallPaint, kTimberPaint, kShadePaint, kLitPaint };
  const float roof = roofRoom ? size.y - 2.0f : size.y - 0.4f, hx = size.x / 2, hz = size.z / 2;
  b.box(kWallPaint, 0, at({0, roof / 2, 0}), {size.x, roof, size.z}, {0.98f, 0.98f});  // walls lean in
  for (int s = 0; s < 4; ++s) {                                                        // parapet
    const bool alongX = s < 2;
    const float sign = s % 2 ? 1.0f : -1.0f;
    const vec3 p =
        alongX ? vec3(0, roof + 0.2f, sign * (hz - 0.12f)) : vec3(sign * (hx - 0.12f), roof + 0.2f, 0);
    b.box(kWallPaint, 0, at(p), alongX ? vec3(size.x - 0.1f, 0.4f, 0.25f) : vec3(0.25f, 0.4f, size.z - 0.1f));
  }
  for (float x = -hx + 0.8f; x < hx - 0.5f; x += 1.0f)  // roof beams through the front wall
    b.box(kTimberPaint, 0, at({x, roof - 0.3f, hz}), {0.16f, 0.16f, 0.5f});
  b.box(kTimberPaint, 0, at({hx > 2 ? -hx + 1.6f : 0, 1.0f, hz + 0.02f}), {1.0f, 2.0f, 0.06f});   // door
  b.box(kTimberPaint, 0, at({hx > 2 ? -hx + 1.6f : 0, 2.1f, hz + 0.05f}), {1.4f, 0.16f, 0.12f});  // lintel
  auto window = [&](vec3 p, bool sideways, bool lit) {
    const vec3 pane = sideways ? vec3(0.06f, 0.7f, 0.6f) : vec3(0.6f, 0.7f, 0.06f);
    b.box(lit ? kLitPaint : kShadePaint, 0, at(p), pane);
    b.box(kTimberPaint, 0, at(p + vec3(0, -0.4f, 0)),
          sideways ? vec3(0.14f, 0.08f, 0.8f) : vec3(0.8f, 0.08f, 0.14f));
  };
  if (hx > 2) window({hx - 1.6f, 1.6f, hz + 0.01f}, false, true);
  if (roof > 4) window({hx > 2 ? -hx + 1.6f : 0, roof - 1.3f, hz + 0.01f}, false, false);
  window({hx + 0.01f, 1.6f, 0}, true, false);
  window({-hx - 0.01f, 1.6f, 0}, true, false);
  if (roofRoom) {
    const vec3 room{std::min(3.0f, size.x / 2), 1.8f, std::min(3.0f, size.z / 2)};
    const vec3 c{-hx + room.x / 2 + 0.4f, roof + room.y / 2, -hz + room.z / 2 + 0.4f};
    b.box(kWallPaint, 0, at(c), room);
    b.box(kTimberPaint, 0, at({c.x, roof + 0.9f, c.z + room.z / 2 + 0.02f}), {0.8f, 1.6f, 0.05f});
    b.box(kWallPaint, 0, at({c.x, roof + room.y + 0.1f, c.z}), room + vec3(0.1f, -1.6f, 0.1f));
  }
}

// ---------------------------------------------------------------- the snow outpost

// A timber hut under a snowed gable roof, width (along the ridge, x) × depth; walls of
// weatherboards on a stone footing, a door and a lit window at +z, a brick chimney.
constexpr float kHutEave = 2.8f, kHutPitch = 0.62f;  // rise over half the depth
float hutRidge(float depth) { return kHutEave + kHutPitch * depth / 2; }
void hut(MeshBuilder& b, float width, float depth) {
  enum { kBoardsPaint, kFootingPaint, kTimberPaint, kSnowPaint, kLitPaint, kChimneyPaint };
  const float hx = width / 2, hz = depth / 2, ridge = hutRidge(depth);
  b.box(kFootingPaint, 0, at({0, 0.2f, 0}), {width + 0.1f, 0.4f, depth + 0.1f});
  b.box(kBoardsPaint, 0, at({0, 0.4f + (kHutEave - 0.4f) / 2, 0}), {width, kHutEave - 0.4f, depth});
  for (float sx : {-1.0f, 1.0f}) {  // gable ends, boarded like the walls
    const vec3 a{sx * hx, kHutEave, -hz}, c{sx * hx, kHutEave, hz}, top{sx * hx, ridge, 0};
    if (sx > 0)
      b.quad(kBoardsPaint, 0, a, top, c, c);
    else
      b.quad(kBoardsPaint, 0, c, top, a, a);
    for (float sz : {-1.0f, 1.0f})  // corner posts
      b.box(kTimberPaint, 0, at({sx * (hx - 0.05f), kHutEave / 2, sz * (hz - 0.05f)}),
            {0.16f, kHutEave, 0.16f});
  }
  // Roof: two pitches over the gables by 0.3 m and just past the eaves, snow on each.
  const float overhang = 0.3f, run = hz + 0.08f, angle = std::atan(kHutPitch);
  const float slope = run / std::cos(angle);
  for (float sz : {-1.0f, 1.0f}) {
    const float deg = glm::degrees(angle) * sz;
    const vec3 mid{0, ridge - run * kHutPitch / 2, sz * run / 2};
    b.box(kTimberPaint, 0, at(mid, {deg, 0, 0}), {width + 2 * overhang, 0.14f, slope});
    b.box(kSnowPaint, 0, at(mid + vec3(0, 0.14f, 0), {deg, 0, 0}),
          {width + 2 * overhang - 0.1f, 0.14f, slope - 0.05f});
  }
  b.box(kTimberPaint, 0, at({-hx + 1.3f, 1.05f, hz + 0.03f}), {0.95f, 1.9f, 0.06f});  // door
  b.box(kSnowPaint, 0, at({-hx + 1.3f, 0.45f, hz + 0.2f}), {1.4f, 0.1f, 0.4f});       // snow on the step
  b.box(kTimberPaint, 0, at({hx - 1.4f, 1.6f, hz + 0.03f}), {1.0f, 0.9f, 0.06f});     // window frame
  b.box(kLitPaint, 0, at({hx - 1.4f, 1.6f, hz + 0.05f}), {0.8f, 0.7f, 0.04f});
  b.box(kChimneyPaint, 0, at({hx - 1.0f, ridge - 0.2f, -hz / 2}), {0.5f, 1.6f, 0.5f});
  b.box(kSnowPaint, 0, at({hx - 1.0f, ridge + 0.63f, -hz / 2}), {0.56f, 0.06f, 0.56f});
}

// ---------------------------------------------------------------- the docks

// A gantry crane straddling the yard: legs 72 m apart along x and 18 m along z, girders
// at 14.5 m, a trolley with its cab and a spreader hanging on cables. Origin at the
// ground between the four legs.
void crane(MeshBuilder& b) {
  enum { kYellowPaint, kSteelPaint, kHazardPaint, kGlassPaint, kCablePaint };
  const float sx = 36, sz = 9, top = 14.5f;
  for (float x : {-sx, sx}) {
    for (float z : {-sz, sz}) {
      b.box(kYellowPaint, 0, at({x, top / 2, z}), {1.2f, top, 1.2f}, {0.8f, 0.8f});
      b.box(kHazardPaint, 0, at({x, 1.0f, z}), {1.24f, 2.0f, 1.24f});
    }
    b.box(kYellowPaint, 0, at({x, 0.6f, 0}), {1.4f, 1.2f, 2 * sz + 2.4f});  // sill beam on its bogies
    for (float z : {-sz, sz}) b.cylinder(kSteelPaint, 0, at({x, 0.35f, z}, {0, 0, 90}), 0.35f, 1.5f, 8);
    b.box(kYellowPaint, 0, at({x, top - 1.0f, 0}), {1.0f, 1.0f, 2 * sz});  // portal beam
    const float brace = std::hypot(2 * sz, top - 3.0f);
    for (float dir : {-1.0f, 1.0f})  // cross bracing between the legs
      b.box(kYellowPaint, 0,
            at({x, 1.5f + (top - 3.0f) / 2, 0}, {dir * glm::degrees(std::atan2(2 * sz, top - 3.0f)), 0, 0}),
            {0.4f, brace, 0.4f});
  }
  for (float z : {-sz, sz}) {
    b.box(kYellowPaint, 0, at({0, top, z}), {2 * sx + 1.0f, 1.2f, 1.4f});
    b.box(kSteelPaint, 0, at({0, top + 0.9f, z + (z > 0 ? 0.6f : -0.6f)}),
          {2 * sx + 1.0f, 0.06f, 0.06f});  // rail
  }
  // Trolley and cab.
  b.box(kYellowPaint, 0, at({0, top + 0.9f, 0}), {3.0f, 0.8f, 2 * sz + 1.5f});
  b.box(kSteelPaint, 0, at({0, top + 1.5f, 0}), {2.2f, 0.6f, 2.2f});  // winch house
  b.box(kYellowPaint, 0, at({0, top - 1.3f, 1.0f}), {2.2f, 1.8f, 2.2f});
  b.box(kGlassPaint, 0, at({0, top - 1.2f, 2.12f}), {1.9f, 1.0f, 0.04f});
  // Cables down to a spreader over the stacks.
  for (float x : {-0.8f, 0.8f})
    for (float z : {-1.2f, 1.2f}) b.box(kCablePaint, 0, at({x, top - 3.0f, z - 1.0f}), {0.05f, 6.0f, 0.05f});
  b.box(kYellowPaint, 0, at({0, top - 6.2f, -1.0f}), {2.6f, 0.4f, 6.0f});
}

// A dockside warehouse 24 × 9 × 14 m: ribbed cladding on a concrete footing, a low
// gable roof along x, two roller doors and a strip of office windows at +z.
constexpr vec3 kWarehouse{24, 9, 14};
void warehouse(MeshBuilder& b) {
  enum {
    kCladPaint,
    kRoofPaint,
    kFootingPaint,
    kDoorPaint,
    kGlassPaint,
    kLitPaint,
    kHazardPaint,
    kFramePaint
  };
  const float hx = kWarehouse.x / 2, hz = kWarehouse.z / 2, eave = 7.0f, ridge = kWarehouse.y;
  b.box(kFootingPaint, 0, at({0, 0.5f, 0}), {kWarehouse.x + 0.1f, 1.0f, kWarehouse.z + 0.1f});
  b.box(kCladPaint, 0, at({0, 1.0f + (eave - 1.0f) / 2, 0}), {kWarehouse.x, eave - 1.0f, kWarehouse.z});
  for (float sx : {-1.0f, 1.0f}) {
    const vec3 a{sx * hx, eave, -hz}, c{sx * hx, eave, hz}, t{sx * hx, ridge, 0};
    if (sx > 0)
      b.quad(kCladPaint, 0, a, t, c, c);
    else
      b.quad(kCladPaint, 0, c, t, a, a);
  }
  const float run = hz + 0.4f, angle = std::atan2(ridge - eave, hz);
  for (float sz : {-1.0f, 1.0f})
    b.box(kRoofPaint, 0,
          at({0, ridge - (ridge - eave) * run / hz / 2, sz * run / 2}, {glm::degrees(angle) * sz, 0, 0}),
          {kWarehouse.x + 0.6f, 0.12f, run / std::cos(angle)});
  for (float x : {-6.0f, 3.0f}) {  // roller doors
    b.box(kFramePaint, 0, at({x, 3.0f, hz + 0.05f}), {5.4f, 5.0f, 0.1f});
    b.box(kDoorPaint, 0, at({x, 2.9f, hz + 0.08f}), {5.0f, 4.8f, 0.06f});
    b.box(kHazardPaint, 0, at({x, 0.5f, hz + 0.9f}), {5.4f, 1.0f, 1.8f});  // loading step
  }
  for (int i = 0; i < 4; ++i) {  // office windows
    const float x = 7.6f + 1.2f * float(i);
    b.box(kFramePaint, 0, at({x, 5.0f, hz + 0.03f}), {1.0f, 1.2f, 0.06f});
    b.box(i == 1 ? kLitPaint : kGlassPaint, 0, at({x, 5.0f, hz + 0.05f}), {0.85f, 1.05f, 0.04f});
  }
  b.box(kHazardPaint, 0, at({0, eave - 0.4f, hz + 0.05f}), {kWarehouse.x, 0.3f, 0.08f});  // name band
}

// ---------------------------------------------------------------- the factory hall

// A side of the hall, `length` × 10 × 1 m, its inside at +z: a concrete plinth, ribbed
// cladding, a band of high windows between steel columns every 6 m, a hazard line at
// the foot; `door` puts a roller door of 8 × 6 m in its middle.
constexpr float kHallHeight = 10;
void hallWall(MeshBuilder& b, float length, bool door) {
  enum { kCladPaint, kPlinthPaint, kSteelPaint, kGlassPaint, kHazardPaint, kDoorPaint };
  const float in = 0.5f;
  b.box(kPlinthPaint, 0, at({0, 0.6f, 0}), {length, 1.2f, 1.0f});
  b.box(kCladPaint, 0, at({0, 1.2f + (kHallHeight - 1.2f) / 2, 0}), {length, kHallHeight - 1.2f, 0.8f});
  b.box(kHazardPaint, 0, at({0, 0.15f, in + 0.02f}), {length, 0.3f, 0.04f});
  const int bays = int(length / 6);
  const float first = -float(bays - 1) * 3;
  for (int i = 0; i < bays; ++i) {
    const float x = first + 6.0f * float(i);
    b.box(kSteelPaint, 0, at({x, kHallHeight / 2, in + 0.1f}), {0.5f, kHallHeight, 0.2f});
    if (i + 1 < bays) {
      pane(b, kSteelPaint, {x + 3, 8.0f, in + 0.01f}, {5.0f, 2.0f});  // window frame
      pane(b, kGlassPaint, {x + 3, 8.0f, in + 0.02f}, {4.7f, 1.7f});
      pane(b, kSteelPaint, {x + 3, 8.0f, in + 0.03f}, {0.08f, 1.7f});  // mullion
    }
  }
  b.box(kSteelPaint, 0, at({0, kHallHeight - 0.2f, in + 0.1f}), {length, 0.4f, 0.2f});  // eaves beam
  if (door) {
    b.box(kSteelPaint, 0, at({0, 3.2f, in + 0.06f}), {8.6f, 6.4f, 0.12f});
    b.box(kDoorPaint, 0, at({0, 3.05f, in + 0.1f}), {8.0f, 6.0f, 0.06f});
    b.box(kHazardPaint, 0, at({0, 6.5f, in + 0.12f}), {8.6f, 0.3f, 0.06f});
  }
}

// A strip of roof 66 × 6.5 m, 0.4 m deep: ribbed sheet over three purlins; the gaps
// between strips are the skylights. Origin at its middle.
void roofStrip(MeshBuilder& b) {
  enum { kSheetPaint, kSteelPaint };
  b.box(kSheetPaint, 0, at({0, 0.12f, 0}), {66, 0.16f, 6.5f});
  for (float z : {-2.6f, 0.0f, 2.6f}) b.box(kSteelPaint, 0, at({0, -0.1f, z}), {66, 0.3f, 0.14f});
}

// A roof truss 66 m along z, 0.8 m deep: two chords and a diagonal every 2 m. Origin at
// its middle.
void truss(MeshBuilder& b) {
  const float len = 66, h = 0.8f;
  for (float y : {-h / 2 + 0.06f, h / 2 - 0.06f}) b.box(0, 0, at({0, y, 0}), {0.3f, 0.12f, len});
  const float diag = std::hypot(2.0f, h - 0.12f), deg = glm::degrees(std::atan2(2.0f, h - 0.12f));
  for (int i = 0; i < 33; ++i)
    b.box(0, 0, at({0, 0, -len / 2 + 1 + 2.0f * float(i)}, {i % 2 ? deg : -deg, 0, 0}), {0.08f, diag, 0.08f});
}

// A steel column of the hall, 10 m, I-section on a base plate, a hazard wrap at its foot.
void pillar(MeshBuilder& b) {
  enum { kSteelPaint, kHazardPaint };
  b.box(kSteelPaint, 0, at({0, 0.05f, 0}), {1.0f, 0.1f, 1.0f});  // base plate
  for (float z : {-0.28f, 0.28f}) b.box(kSteelPaint, 0, at({0, 5, z}), {0.6f, 10, 0.06f});
  b.box(kSteelPaint, 0, at({0, 5, 0}), {0.06f, 10, 0.5f});
  b.box(kHazardPaint, 0, at({0, 0.7f, 0}), {0.66f, 1.2f, 0.66f});
  b.box(kSteelPaint, 0, at({0, 9.95f, 0}), {0.9f, 0.1f, 0.9f});  // cap under the truss
}

// A machine tool 7 × 2.6 × 2.6 m along x: a plinth, the bed under a guard, a motor at one
// end, a control cabinet with lit buttons at the other, a hopper on top, rails round it.
constexpr vec3 kMachine{7.0f, 2.6f, 2.6f};
void machine(MeshBuilder& b) {
  enum { kBodyPaint, kPlinthPaint, kSteelPaint, kHazardPaint, kRailPaint, kGreenPaint, kRedPaint };
  const vec3 h = kMachine / 2.0f;
  b.box(kPlinthPaint, 0, at({0, -h.y + 0.15f, 0}), {kMachine.x, 0.3f, kMachine.z});
  b.box(kHazardPaint, 0, at({0, -h.y + 0.38f, 0}), {kMachine.x - 0.2f, 0.16f, kMachine.z - 0.2f});
  b.box(kBodyPaint, 0, at({-0.4f, -0.35f, 0}), {5.4f, 1.4f, 2.0f}, {0.96f, 0.9f});       // bed
  b.box(kSteelPaint, 0, at({-0.6f, 0.5f, 0}), {4.6f, 0.3f, 1.2f});                       // table
  b.box(kBodyPaint, 0, at({-1.0f, 1.0f, 0}), {1.6f, 0.6f, 1.4f}, {0.6f, 0.6f});          // head
  b.cylinder(kSteelPaint, 0, at({-2.6f, 0.95f, 0}, {0, 0, 90}), 0.35f, 1.2f, 12);        // spindle motor
  b.box(kSteelPaint, 0, at({-0.2f, h.y - 0.15f, 0}), {0.9f, 0.3f, 0.9f}, {1.3f, 1.3f});  // hopper
  b.box(kBodyPaint, 0, at({h.x - 0.55f, 0.0f, 0.3f}), {0.9f, 2.3f, 1.4f});               // cabinet
  b.box(kGreenPaint, 0, at({h.x - 0.55f, 0.55f, 1.01f}), {0.12f, 0.12f, 0.02f});
  b.box(kRedPaint, 0, at({h.x - 0.3f, 0.55f, 1.01f}), {0.12f, 0.12f, 0.02f});
  for (float z : {-h.z + 0.08f, h.z - 0.08f}) {  // guard rails along both sides
    b.box(kRailPaint, 0, at({-0.4f, 0.25f, z}), {6.0f, 0.08f, 0.08f});
    for (float x : {-3.3f, -0.4f, 2.5f}) b.box(kRailPaint, 0, at({x, -0.35f, z}), {0.08f, 1.3f, 0.08f});
  }
}

const Paint kCladding{"Cladding",      {0.58f, 0.62f, 0.64f}, 0.6f, 0.5f, {0, 0, 0},
                      kCorrugatedTile, {ribRelief, 0.012f}};
const Paint kSheet{"RoofSheet",     {0.42f, 0.44f, 0.46f}, 0.6f, 0.5f, {0, 0, 0},
                   kCorrugatedTile, {ribRelief, 0.012f}};
const Paint kDoorSteel{"DoorSteel",     {0.3f, 0.42f, 0.56f}, 0.6f, 0.5f, {0, 0, 0},
                       kCorrugatedTile, {ribRelief, 0.012f}};
const Paint kGirder{"Girder", {0.24f, 0.25f, 0.27f}, 0.5f, 0.7f};
const Paint kCraneYellow{"CraneYellow", {0.92f, 0.68f, 0.1f}, 0.55f, 0.4f};
const Paint kHighGlass{"HighWindow", {0.62f, 0.72f, 0.78f}, 0.1f, 0, {0.3f, 0.34f, 0.36f}};

}  // namespace

void buildLandmarks(const fs::path& out) {
  const std::vector<Tile> tiles = {brick(), concrete(), hazard(), corrugated(), plaster(), boards()};
  const Paint awning{"Awning", {0.55f, 0.14f, 0.1f}, 0.8f};
  const Paint awningGreen{"Awning", {0.14f, 0.36f, 0.24f}, 0.8f};
  const auto city = [&](const char* file, const Paint& wall, const Paint& shade, float height,
                        uint32_t seed) {
    writeProp(out, file, {wall, kCast, kDarkGlass, kLitWindow, kFrameSteel, shade, kTar}, tiles,
              [&](MeshBuilder& b) { building(b, height, seed); });
  };
  city("building_low.glb", kBrickWall, awning, 10, 31);
  city("building_mid.glb", kStucco, awningGreen, 16, 32);
  city("building_tall.glb", {"Render", {0.7f, 0.7f, 0.68f}, 0.95f, 0, {0, 0, 0}, kConcreteTile}, awning, 22,
       33);

  const std::vector<Paint> adobe = {kAdobe, kTimber, kShade, kLitWindow};
  writeProp(out, "house_small.glb", adobe, tiles, [](MeshBuilder& b) { adobeHouse(b, {3, 5, 3}, false); });
  writeProp(out, "house.glb", adobe, tiles, [](MeshBuilder& b) { adobeHouse(b, {7, 5, 6}, false); });
  writeProp(out, "house_large.glb", adobe, tiles, [](MeshBuilder& b) { adobeHouse(b, {8, 6.5f, 6}, true); });

  const Paint boardsPaint{"Weatherboard", {0.46f, 0.3f, 0.2f},   0.9f, 0, {0, 0, 0},
                          kBoardsTile,    {boardsRelief, 0.008f}};
  const Paint snow{"Snow", {0.92f, 0.95f, 1.0f}, 0.9f, 0, {0, 0, 0}, -1, {snowRelief, 0.01f}};
  const std::vector<Paint> hutPaints = {boardsPaint, kCast, kTimber, snow, kLitWindow, kBrickWall};
  writeProp(out, "hut.glb", hutPaints, tiles, [](MeshBuilder& b) { hut(b, 6, 5); });
  writeProp(out, "hut_small.glb", hutPaints, tiles, [](MeshBuilder& b) { hut(b, 4.5f, 4.5f); });

  writeProp(out, "crane.glb", {kCraneYellow, kGirder, kHazardBand, kDarkGlass, kFrameSteel}, tiles, crane);
  writeProp(out, "warehouse.glb",
            {kCladding, kSheet, kCast, kDoorSteel, kDarkGlass, kLitWindow, kHazardBand, kFrameSteel}, tiles,
            warehouse);

  const std::vector<Paint> hall = {kCladding, kCast, kGirder, kHighGlass, kHazardBand, kDoorSteel};
  writeProp(out, "hall_wall.glb", hall, tiles, [](MeshBuilder& b) { hallWall(b, 66, false); });
  writeProp(out, "hall_wall_door.glb", hall, tiles, [](MeshBuilder& b) { hallWall(b, 64, true); });
  writeProp(out, "hall_roof.glb", {kSheet, kGirder}, tiles, roofStrip);
  writeProp(out, "truss.glb", {kGirder}, tiles, truss);
  writeProp(out, "pillar.glb", {kGirder, kHazardBand}, tiles, pillar);
  writeProp(out, "machine.glb",
            {{"MachinePaint", {0.28f, 0.44f, 0.42f}, 0.6f, 0.3f},
             kCast,
             kGirder,
             kHazardBand,
             {"Rail", {0.9f, 0.7f, 0.12f}, 0.6f, 0.3f},
             {"Go", {0.1f, 0.8f, 0.2f}, 0.4f, 0, {0.2f, 1.6f, 0.3f}},
             {"Stop", {0.9f, 0.1f, 0.05f}, 0.4f, 0, {1.8f, 0.2f, 0.1f}}},
            tiles, [](MeshBuilder& b) {
              machine(b);
              b.fitUnitBox(kMachine);
            });
}

}  // namespace modelgen
