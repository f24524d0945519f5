#include "engine/nav/nav_world.h"

#include <chrono>
#include <cstring>
#include <string_view>

#include "engine/crc32.h"
#include "engine/physics/physics.h"

namespace tz {

namespace {

// Baked file: magic, geometry hash, CRC of the tile bytes, their size (native 32-bit
// words: it is read by the build that wrote it), then the tile bytes.
constexpr uint32_t kBakedMagic = 0x564e5a54;  // "TZNV"
constexpr size_t kBakedHeader = 16;

uint32_t hashGeometry(const std::vector<vec3>& tris, const NavBuildSettings& s) {
  uint32_t h = crc32({reinterpret_cast<const char*>(&s), sizeof s});
  return crc32({reinterpret_cast<const char*>(tris.data()), tris.size() * sizeof(vec3)}, h);
}

uint32_t word(const std::vector<unsigned char>& b, size_t at) {
  uint32_t v;
  std::memcpy(&v, b.data() + at, 4);
  return v;
}

}  // namespace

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
  dirty_ = false;
  auto t0 = std::chrono::steady_clock::now();
  tris_.clear();
  PhysicsWorld::collectStaticGeometry(world_, layerMask, tris_);
  builtHash_ = hashGeometry(tris_, settings);
  const std::vector<unsigned char>& f = offered_;
  baked_ = f.size() >= kBakedHeader && word(f, 0) == kBakedMagic && word(f, 4) == builtHash_ &&
           word(f, 12) == f.size() - kBakedHeader &&
           word(f, 8) ==
               crc32({reinterpret_cast<const char*>(f.data() + kBakedHeader), f.size() - kBakedHeader}) &&
           mesh_.load(f.data() + kBakedHeader, f.size() - kBakedHeader, settings);
  bool ok = baked_ || mesh_.build(tris_, settings);
  crowd_.init(mesh_);
  buildMs_ = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
  return ok;
}

void NavWorld::offerBaked(std::vector<unsigned char> file) { offered_ = std::move(file); }

uint32_t NavWorld::geometryHash() {
  mesh();
  return builtHash_;
}

std::vector<unsigned char> NavWorld::bakedFile() {
  const std::vector<unsigned char>& t = mesh().tileData();
  std::vector<unsigned char> f(kBakedHeader);
  const uint32_t head[4] = {kBakedMagic, builtHash_,
                            crc32({reinterpret_cast<const char*>(t.data()), t.size()}), uint32_t(t.size())};
  std::memcpy(f.data(), head, kBakedHeader);
  f.insert(f.end(), t.begin(), t.end());
  return f;
}

void NavWorld::fixedStep(double dt) {
  if (updateCrowdInSteps && !dirty_ && crowd_.valid()) crowd_.update(float(dt));
}

void NavWorld::sceneReplaced() {
  dirty_ = true;
  baked_ = false;
  offered_.clear();
  crowd_.clear();
  mesh_.clear();
}

}  // namespace tz
