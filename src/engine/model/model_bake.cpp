#include "engine/model/model_bake.h"

#include <bit>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace tz {

namespace {

// Header: magic, format version, the source's size and fingerprint, the payload's size and
// fingerprint.
// Numbers are written as this machine holds them; every target of the game is
// little-endian, and a file from elsewhere fails the checks and is not used.
static_assert(std::endian::native == std::endian::little);
constexpr uint32_t kMagic = 0x424d5a54;  // "TZMB"
constexpr uint32_t kVersion = 1;
constexpr size_t kHeader = 24;

class Out {
 public:
  template <class T>
  void pod(const T& v) {
    static_assert(std::is_trivially_copyable_v<T>);
    bytes.append(reinterpret_cast<const char*>(&v), sizeof v);
  }
  void count(size_t n) { pod(uint32_t(n)); }
  void text(const std::string& s) {
    count(s.size());
    bytes += s;
  }
  template <class T>
  void array(const std::vector<T>& v) {
    static_assert(std::is_trivially_copyable_v<T>);
    count(v.size());
    bytes.append(reinterpret_cast<const char*>(v.data()), v.size() * sizeof(T));
  }
  std::string bytes;
};

// Every read is checked against what is left, so no count can make a huge allocation.
class In {
 public:
  explicit In(std::string_view b) : b_(b) {}
  template <class T>
  bool pod(T& v) {
    if (b_.size() - at_ < sizeof v) return false;
    std::memcpy(&v, b_.data() + at_, sizeof v);
    at_ += sizeof v;
    return true;
  }
  bool count(size_t& n, size_t each) {
    uint32_t c;
    if (!pod(c) || c > (b_.size() - at_) / each) return false;
    n = c;
    return true;
  }
  bool text(std::string& s) {
    size_t n;
    if (!count(n, 1)) return false;
    s.assign(b_.data() + at_, n);
    at_ += n;
    return true;
  }
  template <class T>
  bool array(std::vector<T>& v) {
    size_t n;
    if (!count(n, sizeof(T))) return false;
    v.resize(n);
    if (n) std::memcpy(v.data(), b_.data() + at_, n * sizeof(T));
    at_ += n * sizeof(T);
    return true;
  }
  // A list of structures, each at least `least` bytes in the file.
  template <class T, class F>
  bool list(std::vector<T>& v, size_t least, F&& each) {
    size_t n;
    if (!count(n, least)) return false;
    v.resize(n);
    for (auto& e : v)
      if (!each(e)) return false;
    return true;
  }
  bool done() const { return at_ == b_.size(); }

 private:
  std::string_view b_;
  size_t at_ = 0;
};

void write(Out& o, const Model& m) {
  o.count(m.nodes.size());
  for (const auto& n : m.nodes) {
    o.text(n.name);
    o.pod(int32_t(n.parent));
    o.array(n.children);
    o.pod(n.translation);
    o.pod(n.rotation);
    o.pod(n.scale);
    o.pod(int32_t(n.mesh));
    o.pod(int32_t(n.skin));
  }
  o.array(m.roots);
  o.count(m.meshes.size());
  for (const auto& mesh : m.meshes) {
    o.text(mesh.name);
    o.count(mesh.primitives.size());
    for (const auto& p : mesh.primitives) {
      o.array(p.positions);
      o.array(p.normals);
      o.array(p.uvs);
      o.array(p.tangents);
      o.array(p.joints);
      o.array(p.weights);
      o.array(p.indices);
      o.pod(int32_t(p.material));
    }
  }
  o.count(m.materials.size());
  for (const auto& mat : m.materials) {
    o.text(mat.name);
    o.pod(mat.baseColor);
    o.pod(mat.metallic);
    o.pod(mat.roughness);
    o.pod(mat.emissive);
    for (int i : {mat.baseColorImage, mat.normalImage, mat.metalRoughImage, mat.emissiveImage})
      o.pod(int32_t(i));
  }
  o.count(m.images.size());
  for (const auto& img : m.images) {
    o.pod(int32_t(img.width));
    o.pod(int32_t(img.height));
    o.array(img.rgba);
  }
  o.count(m.skins.size());
  for (const auto& s : m.skins) {
    o.text(s.name);
    o.array(s.joints);
    o.array(s.inverseBind);
  }
  o.count(m.clips.size());
  for (const auto& c : m.clips) {
    o.text(c.name);
    o.pod(c.duration);
    o.count(c.channels.size());
    for (const auto& ch : c.channels) {
      o.pod(int32_t(ch.node));
      o.pod(uint8_t(ch.path));
      o.pod(uint8_t(ch.interpolation));
      o.array(ch.times);
      o.array(ch.values);
    }
  }
}

bool read(In& in, Model& m) {
  auto i32 = [&](int& v) {
    int32_t x;
    if (!in.pod(x)) return false;
    v = x;
    return true;
  };
  bool ok = in.list(m.nodes, 4, [&](ModelNode& n) {
    return in.text(n.name) && i32(n.parent) && in.array(n.children) && in.pod(n.translation) &&
           in.pod(n.rotation) && in.pod(n.scale) && i32(n.mesh) && i32(n.skin);
  });
  ok = ok && in.array(m.roots);
  ok = ok && in.list(m.meshes, 4, [&](ModelMesh& mesh) {
    return in.text(mesh.name) && in.list(mesh.primitives, 32, [&](ModelPrimitive& p) {
      return in.array(p.positions) && in.array(p.normals) && in.array(p.uvs) && in.array(p.tangents) &&
             in.array(p.joints) && in.array(p.weights) && in.array(p.indices) && i32(p.material);
    });
  });
  ok = ok && in.list(m.materials, 4, [&](ModelMaterial& mat) {
    return in.text(mat.name) && in.pod(mat.baseColor) && in.pod(mat.metallic) && in.pod(mat.roughness) &&
           in.pod(mat.emissive) && i32(mat.baseColorImage) && i32(mat.normalImage) &&
           i32(mat.metalRoughImage) && i32(mat.emissiveImage);
  });
  ok = ok && in.list(m.images, 12, [&](ModelImage& img) {
    return i32(img.width) && i32(img.height) && in.array(img.rgba) &&
           img.rgba.size() == size_t(img.width) * size_t(img.height) * 4;
  });
  ok = ok && in.list(m.skins, 12, [&](ModelSkin& s) {
    return in.text(s.name) && in.array(s.joints) && in.array(s.inverseBind);
  });
  ok = ok && in.list(m.clips, 12, [&](ModelClip& c) {
    return in.text(c.name) && in.pod(c.duration) && in.list(c.channels, 14, [&](ModelChannel& ch) {
      uint8_t path, interp;
      if (!i32(ch.node) || !in.pod(path) || !in.pod(interp) || path > 2 || interp > 1) return false;
      ch.path = ChannelPath(path);
      ch.interpolation = Interpolation(interp);
      return in.array(ch.times) && in.array(ch.values);
    });
  });
  return ok && in.done();
}

// A fingerprint for telling files apart, not for security: four lanes of 64-bit words
// mixed by multiplication, several times faster than the CRC (a soldier's two files were
// 40% of its baked read under crc32).
uint32_t crcOf(std::string_view b) {
  constexpr uint64_t kMul = 0x9e3779b97f4a7c15ull;
  uint64_t lane[4] = {1, 2, 3, 4};
  const char* p = b.data();
  size_t n = b.size();
  for (; n >= 32; n -= 32, p += 32)
    for (int i = 0; i < 4; ++i) {
      uint64_t w;
      std::memcpy(&w, p + 8 * i, 8);
      lane[i] = std::rotl(lane[i] ^ (w * kMul), 29) * kMul;
    }
  uint64_t h = b.size();
  for (uint64_t l : lane) h = std::rotl(h ^ l, 31) * kMul;
  for (; n > 0; --n, ++p) h = (h ^ uint8_t(*p)) * kMul;
  h ^= h >> 32;
  return uint32_t(h);
}

}  // namespace

std::string bakeModel(const Model& m, std::string_view source) {
  Out body;
  write(body, m);
  Out o;
  for (uint32_t w : {kMagic, kVersion, uint32_t(source.size()), crcOf(source), uint32_t(body.bytes.size()),
                     crcOf(body.bytes)})
    o.pod(w);
  return o.bytes + body.bytes;
}

bool readBakedModel(std::string_view baked, std::string_view source, Model& out) {
  if (baked.size() < kHeader) return false;
  uint32_t h[6];
  std::memcpy(h, baked.data(), sizeof h);
  const std::string_view body = baked.substr(kHeader);
  // The payload's checksum makes every index in it one the loader checked at bake time.
  if (h[0] != kMagic || h[1] != kVersion || h[2] != source.size() || h[4] != body.size() ||
      h[3] != crcOf(source) || h[5] != crcOf(body))
    return false;
  Model m;
  In in(body);
  if (!read(in, m)) return false;
  out = std::move(m);
  return true;
}

}  // namespace tz
