#include "engine/model/gltf_loader.h"

#include <stb_image.h>
#include <tiny_gltf.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <glm/gtc/type_ptr.hpp>

#include "engine/bounded_file.h"
#include "engine/data_file.h"
#include "engine/model/model_bake.h"

namespace tz {

namespace {

// Every failure below is a fault of the file, reported with the file's name.
[[noreturn]] void fail(const std::string& file, const std::string& why) {
  // Being noreturn, it lets callers use it as the last branch of a choice without giving a value
  // afterwards.
  throw ModelError(file + ": " + why);
}

// Sizes and offsets come from the file: every sum and product of them is checked.
bool addTo(size_t& a, size_t b) { return !__builtin_add_overflow(a, b, &a); }
bool mulTo(size_t& a, size_t b) { return !__builtin_mul_overflow(a, b, &a); }

void checkListed(const std::string& file, size_t n, const char* what) {
  if (n > kMaxModelListed)
    fail(file,
         std::to_string(n) + " " + what + ", more than the limit of " + std::to_string(kMaxModelListed));
}

struct Reader {
  const tinygltf::Model& g;
  const std::string& file;
  // What all accessors read so far may still add: many primitives naming one large
  // accessor (or large ones with no data behind them) must not multiply into gigabytes.
  mutable size_t valuesLeft = kMaxModelValues;

  void spend(size_t count, int components, const char* what) const {
    const size_t n = count * size_t(components);  // both bounded: no overflow
    if (n > valuesLeft)
      fail(file,
           std::string(what) + ": the model holds more than " + std::to_string(kMaxModelValues) + " values");
    valuesLeft -= n;
  }

  const tinygltf::Accessor& accessor(int index, const char* what) const {
    if (index < 0 || index >= int(g.accessors.size()))
      fail(file, std::string(what) + ": accessor " + std::to_string(index) + " does not exist");
    const auto& a = g.accessors[index];
    if (a.count > kMaxModelElements)
      fail(file, std::string(what) + ": " + std::to_string(a.count) + " elements, more than the limit of " +
                     std::to_string(kMaxModelElements));
    return a;
  }

  // Reads an accessor as floats, components per element, normalising integer kinds
  // when the accessor asks for it.
  std::vector<float> floats(int index, int components, const char* what) const {
    const auto& a = accessor(index, what);
    const int have = tinygltf::GetNumComponentsInType(a.type);
    if (have != components)
      fail(file, std::string(what) + ": expected " + std::to_string(components) + " components, found " +
                     std::to_string(have));
    spend(a.count, components, what);
    if (a.bufferView < 0)
      return std::vector<float>(a.count * components, 0.0f);  // all zeros, as glTF defines it
    const size_t size = componentSize(a, what);
    const uint8_t* base = bytes(a, what);
    const size_t stride = strideOf(a, what);
    // Allocated only once the bytes are known to be there.
    std::vector<float> out(a.count * components, 0.0f);
    for (size_t i = 0; i < a.count; ++i)
      for (int c = 0; c < components; ++c) {
        const uint8_t* p = base + i * stride + c * size;
        float v;
        switch (a.componentType) {
          case TINYGLTF_COMPONENT_TYPE_FLOAT:
            std::memcpy(&v, p, 4);
            break;
          case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE:
            v = a.normalized ? *p / 255.0f : *p;
            break;
          case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT: {
            uint16_t u;
            std::memcpy(&u, p, 2);
            v = a.normalized ? u / 65535.0f : u;
            break;
          }
          case TINYGLTF_COMPONENT_TYPE_BYTE:
            v = a.normalized ? std::max(int8_t(*p) / 127.0f, -1.0f) : int8_t(*p);
            break;
          case TINYGLTF_COMPONENT_TYPE_SHORT: {
            int16_t s;
            std::memcpy(&s, p, 2);
            v = a.normalized ? std::max(s / 32767.0f, -1.0f) : s;
            break;
          }
          default:
            fail(file, std::string(what) + ": unsupported component type " + std::to_string(a.componentType));
        }
        out[i * components + c] = v;
      }
    return out;
  }

  std::vector<uint32_t> integers(int index, const char* what) const {
    const auto& a = accessor(index, what);
    if (a.type != TINYGLTF_TYPE_SCALAR && a.type != TINYGLTF_TYPE_VEC4)
      fail(file, std::string(what) + ": not an integer list");
    const int comps = tinygltf::GetNumComponentsInType(a.type);
    spend(a.count, comps, what);
    if (a.bufferView < 0) return std::vector<uint32_t>(a.count * comps, 0);
    const size_t size = componentSize(a, what);
    const uint8_t* base = bytes(a, what);
    const size_t stride = strideOf(a, what);
    std::vector<uint32_t> out(a.count * comps, 0);
    for (size_t i = 0; i < a.count; ++i)
      for (int c = 0; c < comps; ++c) {
        const uint8_t* p = base + i * stride + c * size;
        switch (a.componentType) {
          case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE:
            out[i * comps + c] = *p;
            break;
          case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT: {
            uint16_t u;
            std::memcpy(&u, p, 2);
            out[i * comps + c] = u;
            break;
          }
          case TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT:
            std::memcpy(&out[i * comps + c], p, 4);
            break;
          default:
            fail(file, std::string(what) + ": indices must be unsigned integers");
        }
      }
    return out;
  }

 private:
  size_t componentSize(const tinygltf::Accessor& a, const char* what) const {
    const int size = tinygltf::GetComponentSizeInBytes(a.componentType);
    if (size <= 0)
      fail(file, std::string(what) + ": unknown component type " + std::to_string(a.componentType));
    return size_t(size);
  }
  size_t strideOf(const tinygltf::Accessor& a, const char* what) const {
    const auto& view = g.bufferViews[a.bufferView];
    const int s = a.ByteStride(view);
    if (s <= 0) fail(file, std::string(what) + ": bad byte stride");
    return size_t(s);
  }
  // The accessor's first byte, after checking that all its elements lie in its view
  // and the view in its buffer.
  const uint8_t* bytes(const tinygltf::Accessor& a, const char* what) const {
    if (a.bufferView >= int(g.bufferViews.size()))
      fail(file, std::string(what) + ": buffer view does not exist");
    const auto& view = g.bufferViews[a.bufferView];
    if (view.buffer < 0 || view.buffer >= int(g.buffers.size()))
      fail(file, std::string(what) + ": buffer does not exist");
    const auto& buf = g.buffers[view.buffer].data;
    size_t viewEnd = view.byteOffset;
    if (!addTo(viewEnd, view.byteLength) || viewEnd > buf.size())
      fail(file, std::string(what) + ": buffer view runs past its buffer");
    const int comps = tinygltf::GetNumComponentsInType(a.type);
    if (comps <= 0) fail(file, std::string(what) + ": unknown accessor type " + std::to_string(a.type));
    const size_t elem = componentSize(a, what) * size_t(comps);
    if (a.count == 0) return buf.data();
    const size_t stride = strideOf(a, what);
    size_t first = view.byteOffset, span = a.count - 1, last = 0;
    if (!addTo(first, a.byteOffset) || !mulTo(span, stride) || !addTo(last = first, span) ||
        !addTo(last, elem) || last > viewEnd)
      fail(file, std::string(what) + ": accessor runs past its buffer view");
    return buf.data() + first;
  }
};

// Groups a flat list into vectors: six floats make two vec3. The length should be a multiple of n,
// as Reader::floats ensures when asked for n components; a remainder would be dropped.
template <class V>
std::vector<V> vectors(const std::vector<float>& f) {
  constexpr int n = V::length();
  std::vector<V> out(f.size() / n);
  for (size_t i = 0; i < out.size(); ++i)
    for (int c = 0; c < n; ++c) out[i][c] = f[i * n + c];
  return out;
}

// A unit vector perpendicular to n, for vertices whose texture coordinates say nothing.
glm::vec3 anyPerpendicular(const glm::vec3& n) {
  // Picks an axis that is not nearly parallel to n, since the cross product would otherwise shrink
  // towards zero and could not be normalised. n must have unit length for the 0.9 limit to work.
  // For n = (1, 0, 0) the y axis is used and the result is (0, 0, -1).
  const glm::vec3 other = std::fabs(n.x) < 0.9f ? glm::vec3(1, 0, 0) : glm::vec3(0, 1, 0);
  return glm::normalize(glm::cross(other, n));
}

// Per-vertex tangents for normal maps: each triangle's texture-space u and v directions,
// weighted by its area, summed at its corners, then made orthonormal to the vertex
// normal (w gives the handedness of the bitangent). A TANGENT the file brings is only
// made orthonormal, so both paths give the shader the same kind of frame.
void tangentsFor(ModelPrimitive& p) {
  const size_t n = p.positions.size();
  // The frame is built around the normal, so without one normal per vertex there is nothing to do
  // and the tangents stay as they were.
  if (p.normals.size() != n) return;
  std::vector<glm::vec3> tan(n, glm::vec3(0)), bit(n, glm::vec3(0));
  const bool generate = p.tangents.size() != n;
  if (generate) {
    // Without texture coordinates no direction can be derived, and the primitive keeps no
    // tangents.
    if (p.uvs.size() != n) return;
    // Indices are used here without a range test, so convert() must check them before calling.
    for (size_t t = 0; t + 2 < p.indices.size(); t += 3) {
      const uint32_t a = p.indices[t], b = p.indices[t + 1], c = p.indices[t + 2];
      const glm::vec3 e1 = p.positions[b] - p.positions[a], e2 = p.positions[c] - p.positions[a];
      const glm::vec2 d1 = p.uvs[b] - p.uvs[a], d2 = p.uvs[c] - p.uvs[a];
      // Twice the signed area of the triangle in texture space; it is negative where the texture
      // is mirrored.
      const float det = d1.x * d2.y - d2.x * d1.y;
      if (std::fabs(det) < 1e-12f) continue;  // no texture-space extent: no direction to give
      // Unnormalised (scaled by 1/det's sign only), so larger triangles weigh more.
      const float s = det > 0 ? 1.0f : -1.0f;
      // With texture corners (0,0), (1,0), (0,1), det is 1 and tu, tv are simply e1, e2. Mirrored
      // in u, with (-1,0) as the second corner, det is -1 and tu becomes -e1, while tv stays e2.
      const glm::vec3 tu = (e1 * d2.y - e2 * d1.y) * s, tv = (e2 * d1.x - e1 * d2.x) * s;
      for (uint32_t v : {a, b, c}) tan[v] += tu, bit[v] += tv;
    }
    p.tangents.resize(n);
  }
  for (size_t i = 0; i < n; ++i) {
    const float nl = glm::length(p.normals[i]);
    // A normal of almost no length cannot be normalised, so straight up stands in for it. Only the
    // tangent frame uses this; the stored normal is unchanged.
    const glm::vec3 nn = nl > 1e-8f ? p.normals[i] / nl : glm::vec3(0, 1, 0);
    glm::vec3 t = generate ? tan[i] : glm::vec3(p.tangents[i]);
    // Removes the part of t that runs along the normal: for normal (0,1,0), t = (1,1,0) becomes
    // (1,0,0).
    t -= nn * glm::dot(nn, t);
    const float tl = glm::length(t);
    // Little or nothing is left if all triangles at the vertex were skipped, their directions
    // cancelled out, or t ran along the normal. Dividing by that length would give unusable
    // values.
    t = tl > 1e-6f ? t / tl : anyPerpendicular(nn);
    // w is -1 when the summed v direction points against cross(normal, tangent), as on mirrored
    // textures, and otherwise 1, also when the sum is zero. For a tangent from the file only the
    // sign of its w is kept.
    float w = generate ? (glm::dot(glm::cross(nn, t), bit[i]) < 0 ? -1.0f : 1.0f)
                       : (p.tangents[i].w < 0 ? -1.0f : 1.0f);
    p.tangents[i] = glm::vec4(t, w);
  }
}

int textureImage(const tinygltf::Model& g, int texture, const std::string& file) {
  if (texture < 0 || texture >= int(g.textures.size())) return -1;
  const int source = g.textures[texture].source;
  if (source < -1 || source >= int(g.images.size()))
    fail(file,
         "texture " + std::to_string(texture) + ": image " + std::to_string(source) + " does not exist");
  return source;
}

bool isGlb(const std::string& path) {
  return path.size() >= 4 && path.compare(path.size() - 4, 4, ".glb") == 0;
}

constexpr size_t kGlbHeadBytes = 20;  // magic, version, length; the JSON chunk's length and type

// Where a .glb's second (binary) chunk starts, from its head.
uint64_t glbBinAt(std::string_view head) {
  uint32_t jsonLength = 0;
  if (head.size() >= kGlbHeadBytes) std::memcpy(&jsonLength, head.data() + 12, 4);
  return kGlbHeadBytes + uint64_t(jsonLength);
}

// A .glb's header and chunks against the file's size: the JSON chunk, and a binary chunk
// after it when there is room for one, must lie within the file. `head` holds at least
// the first kGlbHeadBytes, `bin` the 8 bytes at glbBinAt (empty when the file has none).
// Empty when they do, else the reason.
std::string glbChunks(std::string_view head, std::string_view bin, uint64_t size) {
  uint32_t h[5] = {};
  if (size < sizeof h || head.size() < sizeof h) return "too short for a glTF binary";
  std::memcpy(h, head.data(), sizeof h);
  if (h[0] != 0x46546C67u) return "not a glTF binary (no glTF magic)";
  if (h[1] != 2) return "glTF binary version " + std::to_string(h[1]) + ", expected 2";
  if (h[2] != size)
    return "the header gives " + std::to_string(h[2]) + " bytes, the file has " + std::to_string(size);
  if (h[4] != 0x4E4F534Au || h[3] == 0 || h[3] > size - sizeof h)
    return "the first chunk is not a JSON chunk within the file";
  if (bin.size() >= 8) {
    uint32_t length = 0;
    std::memcpy(&length, bin.data(), 4);
    if (glbBinAt(head) + 8 + uint64_t(length) > size) return "the binary chunk runs past the end of the file";
  }
  return "";
}

// The 8 bytes of the binary chunk's header within a whole file's bytes (empty if none).
std::string_view glbBinHead(std::string_view bytes) {
  const uint64_t at = glbBinAt(bytes);
  return at + 8 <= bytes.size() ? bytes.substr(at, 8) : std::string_view();
}

// Images are decoded here rather than by the glTF reader: it hands over a buffer view's
// bytes without checking them against the buffer, and decodes any size a header claims.
struct ImageContext {
  const tinygltf::Model* g;
  size_t pixelsLeft = kMaxModelPixels;  // small PNGs can claim large images: a total too
};

bool decodeImage(tinygltf::Image* image, const int index, std::string* err, std::string*, int, int,
                 const unsigned char* bytes, int size, void* user) {
  auto& ctx = *static_cast<ImageContext*>(user);
  auto refuse = [&](const std::string& why) {
    if (err) *err += "image " + std::to_string(index) + ": " + why;
    return false;
  };
  if (image->bufferView >= 0) {
    // The reader has checked that the view and its buffer exist.
    const auto& g = *ctx.g;
    const auto& view = g.bufferViews[size_t(image->bufferView)];
    const auto& buf = g.buffers[size_t(view.buffer)].data;
    size_t end = view.byteOffset;
    if (!addTo(end, view.byteLength) || end > buf.size() || view.byteLength > size_t(INT_MAX))
      return refuse("its buffer view runs past its buffer");
    bytes = buf.data() + view.byteOffset;
    size = int(view.byteLength);
  }
  if (!bytes || size <= 0) return refuse("no image data");
  int w = 0, h = 0, comps = 0;
  if (!stbi_info_from_memory(bytes, size, &w, &h, &comps)) return refuse("not an image the game can read");
  if (w <= 0 || h <= 0 || w > kMaxModelImageSide || h > kMaxModelImageSide)
    return refuse(std::to_string(w) + "x" + std::to_string(h) + " pixels, more than the limit of " +
                  std::to_string(kMaxModelImageSide) + " a side");
  if (size_t(w) * size_t(h) > ctx.pixelsLeft)
    return refuse("the model's images hold more than " + std::to_string(kMaxModelPixels) + " pixels");
  ctx.pixelsLeft -= size_t(w) * size_t(h);
  unsigned char* px = stbi_load_from_memory(bytes, size, &w, &h, &comps, 4);
  if (!px) return refuse(std::string("cannot be decoded: ") + stbi_failure_reason());
  image->width = w;
  image->height = h;
  image->component = 4;
  image->bits = 8;
  image->pixel_type = TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE;
  image->image.assign(px, px + size_t(w) * size_t(h) * 4);
  stbi_image_free(px);
  return true;
}

// Files a .gltf refers to (buffers, images) are read as the model itself is: capped, and
// only regular files. Paths are taken as written (no expansion of "~" or variables).
bool fileExists(const std::string& path, void*) { return notARegularFile(path).empty(); }
std::string samePath(const std::string& path, void*) { return path; }
bool readReferenced(std::vector<unsigned char>* out, std::string* err, const std::string& path, void*) {
  std::string bytes, error;
  if (!readBoundedFile(path, kMaxModelBytes, bytes, error, "file")) {
    if (err) *err += error;
    return false;
  }
  out->assign(bytes.begin(), bytes.end());
  return true;
}
bool writeNothing(std::string*, const std::string&, const std::vector<unsigned char>&, void*) {
  return false;
}

Model convert(const tinygltf::Model& g, const std::string& file) {
  Reader r{g, file};
  Model m;
  m.file = file;

  checkListed(file, g.accessors.size(), "accessors");
  checkListed(file, g.bufferViews.size(), "buffer views");
  checkListed(file, g.images.size(), "images");
  checkListed(file, g.textures.size(), "textures");
  checkListed(file, g.materials.size(), "materials");
  checkListed(file, g.meshes.size(), "meshes");
  checkListed(file, g.nodes.size(), "nodes");
  checkListed(file, g.skins.size(), "skins");
  checkListed(file, g.animations.size(), "animations");

  // decodeImage gave every image as 8-bit RGBA.
  for (const auto& img : g.images) {
    ModelImage out;
    if (img.image.empty() || img.width <= 0 || img.height <= 0 || img.component != 4 || img.bits != 8 ||
        img.image.size() != size_t(img.width) * size_t(img.height) * 4)
      fail(file, "image \"" + img.name + "\" could not be decoded");
    out.width = img.width;
    out.height = img.height;
    out.rgba = img.image;
    m.images.push_back(std::move(out));
  }

  for (const auto& mat : g.materials) {
    ModelMaterial out;
    out.name = mat.name;
    const auto& pbr = mat.pbrMetallicRoughness;
    for (int c = 0; c < 4 && c < int(pbr.baseColorFactor.size()); ++c)
      out.baseColor[c] = float(pbr.baseColorFactor[c]);
    out.metallic = float(pbr.metallicFactor);
    out.roughness = float(pbr.roughnessFactor);
    for (int c = 0; c < 3 && c < int(mat.emissiveFactor.size()); ++c)
      out.emissive[c] = float(mat.emissiveFactor[c]);
    out.baseColorImage = textureImage(g, pbr.baseColorTexture.index, file);
    out.metalRoughImage = textureImage(g, pbr.metallicRoughnessTexture.index, file);
    out.normalImage = textureImage(g, mat.normalTexture.index, file);
    out.emissiveImage = textureImage(g, mat.emissiveTexture.index, file);
    m.materials.push_back(out);
  }

  for (const auto& mesh : g.meshes) {
    ModelMesh out;
    out.name = mesh.name;
    for (const auto& p : mesh.primitives) {
      if (p.mode != TINYGLTF_MODE_TRIANGLES && p.mode != -1)
        fail(file, "mesh \"" + mesh.name + "\": only triangle lists are supported");
      auto attr = [&](const char* name) {
        auto it = p.attributes.find(name);
        return it == p.attributes.end() ? -1 : it->second;
      };
      ModelPrimitive prim;
      const int pos = attr("POSITION");
      if (pos < 0) fail(file, "mesh \"" + mesh.name + "\": a primitive has no POSITION");
      prim.positions = vectors<vec3>(r.floats(pos, 3, "POSITION"));
      const size_t n = prim.positions.size();
      auto sameCount = [&](size_t count, const char* what) {
        if (count != n)
          fail(file, "mesh \"" + mesh.name + "\": " + what + " has " + std::to_string(count) +
                         " elements for " + std::to_string(n) + " vertices");
      };
      if (int a = attr("NORMAL"); a >= 0)
        sameCount((prim.normals = vectors<vec3>(r.floats(a, 3, "NORMAL"))).size(), "NORMAL");
      if (int a = attr("TEXCOORD_0"); a >= 0)
        sameCount((prim.uvs = vectors<vec2>(r.floats(a, 2, "TEXCOORD_0"))).size(), "TEXCOORD_0");
      if (int a = attr("TANGENT"); a >= 0)
        sameCount((prim.tangents = vectors<glm::vec4>(r.floats(a, 4, "TANGENT"))).size(), "TANGENT");
      if (int a = attr("WEIGHTS_0"); a >= 0)
        sameCount((prim.weights = vectors<glm::vec4>(r.floats(a, 4, "WEIGHTS_0"))).size(), "WEIGHTS_0");
      if (int a = attr("JOINTS_0"); a >= 0) {
        auto j = r.integers(a, "JOINTS_0");
        prim.joints.resize(j.size() / 4);
        for (size_t i = 0; i < prim.joints.size(); ++i)
          for (int c = 0; c < 4; ++c) {
            // Kept within 16 bits without wrapping, so the check against the skin sees it.
            prim.joints[i][c] = uint16_t(std::min<uint32_t>(j[i * 4 + c], 0xFFFF));
          }
        sameCount(prim.joints.size(), "JOINTS_0");
      }
      if (p.indices >= 0) {
        prim.indices = r.integers(p.indices, "indices");
      } else {
        prim.indices.resize(n);
        for (size_t i = 0; i < n; ++i) prim.indices[i] = uint32_t(i);
      }
      if (prim.indices.size() % 3)
        fail(file, "mesh \"" + mesh.name + "\": index count is not a multiple of 3");
      for (uint32_t i : prim.indices)
        if (i >= n)
          fail(file, "mesh \"" + mesh.name + "\": index " + std::to_string(i) + " past the last vertex");
      prim.material = p.material >= 0 && p.material < int(m.materials.size()) ? p.material : -1;
      tangentsFor(prim);
      out.primitives.push_back(std::move(prim));
    }
    m.meshes.push_back(std::move(out));
  }

  const int nodeCount = int(g.nodes.size());
  m.nodes.resize(nodeCount);
  for (int i = 0; i < nodeCount; ++i) {
    const auto& n = g.nodes[i];
    ModelNode& out = m.nodes[i];
    out.name = n.name;
    if (n.matrix.size() == 16) {
      glm::mat4 mat;
      for (int k = 0; k < 16; ++k) glm::value_ptr(mat)[k] = float(n.matrix[k]);
      out.translation = vec3(mat[3]);
      out.scale = vec3(glm::length(vec3(mat[0])), glm::length(vec3(mat[1])), glm::length(vec3(mat[2])));
      out.rotation = glm::quat_cast(
          glm::mat3(vec3(mat[0]) / out.scale.x, vec3(mat[1]) / out.scale.y, vec3(mat[2]) / out.scale.z));
    }
    if (n.translation.size() == 3)
      out.translation = vec3(n.translation[0], n.translation[1], n.translation[2]);
    if (n.rotation.size() == 4)
      out.rotation =
          quat(float(n.rotation[3]), float(n.rotation[0]), float(n.rotation[1]), float(n.rotation[2]));
    if (n.scale.size() == 3) out.scale = vec3(n.scale[0], n.scale[1], n.scale[2]);
    if (n.mesh < -1 || n.mesh >= int(g.meshes.size()))
      fail(file, "node \"" + n.name + "\": mesh does not exist");
    if (n.skin < -1 || n.skin >= int(g.skins.size()))
      fail(file, "node \"" + n.name + "\": skin does not exist");
    out.mesh = n.mesh;
    out.skin = n.skin;
    for (int c : n.children) {
      if (c < 0 || c >= nodeCount || c == i || m.nodes[c].parent >= 0)
        fail(file, "node \"" + n.name + "\": bad child " + std::to_string(c));
      m.nodes[c].parent = i;
      out.children.push_back(c);
    }
  }
  for (int i = 0; i < nodeCount; ++i)
    if (m.nodes[i].parent < 0) m.roots.push_back(i);
  // A cycle leaves nodes that no root reaches; a chain too deep is refused as well.
  std::vector<std::pair<int, int>> stack;
  for (int r : m.roots) stack.push_back({r, 1});
  int reached = 0;
  while (!stack.empty()) {
    auto [n, depth] = stack.back();
    stack.pop_back();
    ++reached;
    if (depth > kMaxModelNodeDepth)
      fail(file, "the node hierarchy nests deeper than " + std::to_string(kMaxModelNodeDepth) + " levels");
    for (int c : m.nodes[n].children) stack.push_back({c, depth + 1});
  }
  if (reached != nodeCount) fail(file, "the node hierarchy has a cycle");

  for (const auto& s : g.skins) {
    ModelSkin out;
    out.name = s.name;
    for (int j : s.joints) {
      if (j < 0 || j >= nodeCount)
        fail(file, "skin \"" + s.name + "\": joint " + std::to_string(j) + " does not exist");
      out.joints.push_back(j);
    }
    if (s.inverseBindMatrices >= 0) {
      auto f = r.floats(s.inverseBindMatrices, 16, "inverseBindMatrices");
      if (f.size() / 16 != out.joints.size())
        fail(file, "skin \"" + s.name + "\": inverse bind matrices do not match its joints");
      for (size_t k = 0; k < out.joints.size(); ++k) out.inverseBind.push_back(glm::make_mat4(&f[k * 16]));
    } else {
      out.inverseBind.assign(out.joints.size(), glm::mat4(1));
    }
    m.skins.push_back(std::move(out));
  }
  for (const auto& mesh : m.meshes)
    for (const auto& p : mesh.primitives)
      for (const auto& j : p.joints)
        for (uint16_t k : j)
          if (!m.skins.empty() && k >= m.skins[0].joints.size())
            fail(file, "mesh \"" + mesh.name + "\": joint index past the skin");
  for (const auto& n : m.nodes)
    if (n.mesh >= 0 && n.skin >= 0)
      for (const auto& p : m.meshes[n.mesh].primitives)
        for (const auto& j : p.joints)
          for (uint16_t k : j)
            if (k >= m.skins[n.skin].joints.size())
              fail(file, "node \"" + n.name + "\": joint index past its skin");

  for (const auto& a : g.animations) {
    ModelClip clip;
    clip.name = a.name;
    for (const auto& ch : a.channels) {
      if (ch.sampler < 0 || ch.sampler >= int(a.samplers.size()))
        fail(file, "clip \"" + a.name + "\": sampler does not exist");
      if (ch.target_node < 0 || ch.target_node >= nodeCount)
        fail(file, "clip \"" + a.name + "\": target node does not exist");
      const auto& smp = a.samplers[ch.sampler];
      ModelChannel out;
      out.node = ch.target_node;
      int comps;
      if (ch.target_path == "translation")
        out.path = ChannelPath::Translation, comps = 3;
      else if (ch.target_path == "rotation")
        out.path = ChannelPath::Rotation, comps = 4;
      else if (ch.target_path == "scale")
        out.path = ChannelPath::Scale, comps = 3;
      else
        continue;  // morph weights: not used by the game
      if (smp.interpolation == "STEP")
        out.interpolation = Interpolation::Step;
      else if (smp.interpolation.empty() || smp.interpolation == "LINEAR")
        out.interpolation = Interpolation::Linear;
      else
        fail(file, "clip \"" + a.name + "\": interpolation " + smp.interpolation + " is not supported");
      out.times = r.floats(smp.input, 1, "animation input");
      auto v = r.floats(smp.output, comps, "animation output");
      if (out.times.empty() || v.size() / comps != out.times.size())
        fail(file, "clip \"" + a.name + "\": keys and values do not match");
      for (float t : out.times)
        if (!std::isfinite(t) || t < 0) fail(file, "clip \"" + a.name + "\": a key time is not a time");
      for (size_t k = 1; k < out.times.size(); ++k)
        if (!(out.times[k] >= out.times[k - 1]))
          fail(file, "clip \"" + a.name + "\": key times go backwards");
      for (size_t k = 0; k < out.times.size(); ++k) {
        glm::vec4 val(0);
        for (int c = 0; c < comps; ++c) val[c] = v[k * comps + c];
        out.values.push_back(val);
      }
      clip.duration = std::max(clip.duration, out.times.back());
      clip.channels.push_back(std::move(out));
    }
    m.clips.push_back(std::move(clip));
  }
  return m;
}

}  // namespace

std::string checkGltfContainer(const std::string& path) {
  if (auto why = notARegularFile(path); !why.empty()) return path + ": " + why;
  std::error_code ec;
  const auto size = std::filesystem::file_size(path, ec);
  if (ec) return path + ": cannot read the file";
  if (size > kMaxModelBytes) return path + ": the model is larger than " + sizeText(kMaxModelBytes);
  if (isGlb(path)) {
    std::ifstream in(path, std::ios::binary);
    std::string head(std::min<uint64_t>(size, kGlbHeadBytes), '\0'), bin(8, '\0');
    if (!in.read(head.data(), std::streamsize(head.size()))) return path + ": cannot read the file";
    const uint64_t binAt = glbBinAt(head);
    if (binAt + 8 > size || !in.seekg(std::streamoff(binAt)) || !in.read(bin.data(), 8)) bin.clear();
    if (auto e = glbChunks(head, bin, size); !e.empty()) return path + ": " + e;
    return "";
  }
  // Text: a JSON object from its first character to its last (a cut-off file is not).
  std::string text, error;
  if (!readBoundedFile(path, kMaxModelBytes, text, error, "model")) return error;
  const auto first = text.find_first_not_of(" \t\r\n"), last = text.find_last_not_of(" \t\r\n");
  if (first == std::string::npos || text[first] != '{' || text[last] != '}')
    return path + ": not a JSON object";
  if (int line = jsonTooDeepAt(text, kMaxModelJsonDepth))
    return path + ":" + std::to_string(line) + ": nests deeper than " + std::to_string(kMaxModelJsonDepth) +
           " levels";
  return "";
}

Model loadGltfBytes(std::string_view bytes, bool binary, const std::string& file,
                    const std::string& baseDir) {
  std::string_view json = bytes;
  if (binary) {
    if (auto e = glbChunks(bytes, glbBinHead(bytes), bytes.size()); !e.empty()) fail(file, e);
    json = bytes.substr(kGlbHeadBytes, glbBinAt(bytes) - kGlbHeadBytes);
  }
  // The JSON parser recurses once a level: a deep file would overflow the reader's stack.
  if (int line = jsonTooDeepAt(json, kMaxModelJsonDepth))
    throw ModelError(file + ":" + std::to_string(line) + ": nests deeper than " +
                     std::to_string(kMaxModelJsonDepth) + " levels");
  tinygltf::TinyGLTF loader;
  tinygltf::Model g;
  ImageContext images{&g};
  loader.SetImageLoader(decodeImage, &images);
  loader.SetFsCallbacks({fileExists, samePath, readReferenced, writeNothing, nullptr});
  std::string err, warn;
  const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
  const bool ok =
      binary ? loader.LoadBinaryFromMemory(&g, &err, &warn, data, unsigned(bytes.size()), baseDir)
             : loader.LoadASCIIFromString(&g, &err, &warn, bytes.data(), unsigned(bytes.size()), baseDir);
  if (!ok) {
    while (!err.empty() && (err.back() == '\n' || err.back() == ' ')) err.pop_back();
    for (char& c : err)
      if (c == '\n') c = ' ';
    fail(file, err.empty() ? "not a glTF file" : err);
  }
  return convert(g, file);
}

Model loadGltf(const std::string& path) {
  std::string bytes, error;
  if (!readBoundedFile(path, kMaxModelBytes, bytes, error, "model")) throw ModelError(error);
  if (isGlb(path)) {
    // Baked at build time from these very bytes: arrays to copy, nothing to parse or decode.
    std::string baked, missing;
    Model m;
    if (readBoundedFile(bakedModelPath(path), kMaxBakedModelBytes, baked, missing, "model") &&
        readBakedModel(baked, bytes, m)) {
      m.file = path;
      return m;
    }
  }
  return loadGltfBytes(bytes, isGlb(path), path, std::filesystem::path(path).parent_path().string());
}

}  // namespace tz
