// Renders a model to a PNG on the CPU, to look at the generated art without the game:
//   model_preview FILE.glb OUT.png [CLIP [SECONDS]] [--yaw DEGREES] [--skin PRINT.png]
// Flat shading from one sun, bent by the normal maps; base colour times its texture. A
// skin replaces the first material's print, and its normal map when PRINT_normal.png is
// beside it, as the game does.
#include <stb_image.h>
#include <stb_image_write.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <glm/gtc/matrix_transform.hpp>
#include <string>
#include <vector>

#include "engine/model/gltf_loader.h"
#include "engine/model/pose.h"

using namespace tz;

namespace {

constexpr int kSize = 512;

// Both buffers are row-major with the top row first. Depth starts at 1e9, farther than a model
// should reach, so the first triangle over a pixel wins.
struct Target {
  std::vector<float> depth = std::vector<float>(kSize * kSize, 1e9f);
  std::vector<uint8_t> rgb = std::vector<uint8_t>(kSize * kSize * 3, 0);
};

// The texel under uv, nearest, repeating; each channel 0..1.
glm::vec3 texel(const ModelImage& img, glm::vec2 uv) {
  // The remainder keeps the sign of its left side, so negative coordinates need the fix-up below:
  // with width 4, u = -0.25 gives -1, then 3.
  int x = int(std::floor(uv.x * img.width)) % img.width, y = int(std::floor(uv.y * img.height)) % img.height;
  if (x < 0) x += img.width;
  if (y < 0) y += img.height;
  const uint8_t* p = &img.rgba[(size_t(y) * img.width + x) * 4];
  return glm::vec3(p[0], p[1], p[2]) / 255.0f;
}

glm::vec3 sample(const Model& m, const ModelMaterial& mat, glm::vec2 uv) {
  glm::vec3 c(mat.baseColor);
  if (mat.baseColorImage < 0) return c;
  return c * texel(m.images[mat.baseColorImage], uv);
}

// The face's normal bent by the material's normal map (tangent t, handedness in w).
glm::vec3 bent(const Model& m, const ModelMaterial& mat, glm::vec2 uv, glm::vec3 n, glm::vec4 t) {
  if (mat.normalImage < 0) return n;
  // The interpolated tangent need not lie in the flat face, so its part along n is removed; if
  // almost nothing is left, the plain normal is used.
  glm::vec3 tan = glm::vec3(t) - n * glm::dot(n, glm::vec3(t));
  if (glm::length(tan) < 1e-6f) return n;
  tan = glm::normalize(tan);
  // Maps stored 0..1 to -1..1, so a texel of (0.5, 0.5, 1) leaves the normal as it was.
  const glm::vec3 d = texel(m.images[mat.normalImage], uv) * 2.0f - 1.0f;
  return glm::normalize(tan * d.x + glm::cross(n, tan) * (t.w < 0 ? -1.0f : 1.0f) * d.y + n * d.z);
}

bool loadImage(const std::string& file, ModelImage& out) {
  int w = 0, h = 0, n = 0;
  // Asking for 4 channels whatever the file holds keeps the four-byte stride that texel() relies
  // on.
  unsigned char* px = stbi_load(file.c_str(), &w, &h, &n, 4);
  if (!px) return false;
  out.width = w;
  out.height = h;
  out.rgba.assign(px, px + size_t(w) * h * 4);
  stbi_image_free(px);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: model_preview FILE.glb OUT.png [CLIP [SECONDS]] [--yaw DEGREES]\n");
    return 2;
  }
  std::vector<std::string> args(argv + 1, argv + argc);
  float yaw = 35;
  std::string skin;
  // Takes the flags and their values out wherever they stand, leaving the positional arguments:
  // model, output, clip, seconds.
  for (size_t i = 0; i + 1 < args.size();)
    if (args[i] == "--yaw" || args[i] == "--skin") {
      (args[i] == "--yaw" ? (void)(yaw = std::stof(args[i + 1])) : (void)(skin = args[i + 1]));
      // The next argument slides into slot i, so i must not advance here.
      args.erase(args.begin() + long(i), args.begin() + long(i) + 2);
    } else {
      ++i;
    }
  Model m;
  try {
    m = loadGltf(args[0]);
  } catch (const ModelError& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  if (!skin.empty() && !m.materials.empty()) {
    ModelImage print, normal;
    if (!loadImage(skin, print)) {
      std::fprintf(stderr, "%s: cannot read\n", skin.c_str());
      return 1;
    }
    // A skin art/a.png looks for art/a_normal.png; if that does not load, the material keeps its
    // own normal map.
    std::filesystem::path n = skin;
    n.replace_filename(n.stem().string() + "_normal" + n.extension().string());
    const bool hasNormal = loadImage(n.string(), normal);
    m.images.push_back(std::move(print));
    // The index is taken after the push: with 3 images already loaded, the print becomes image 3.
    m.materials[0].baseColorImage = int(m.images.size()) - 1;
    if (hasNormal) {
      m.images.push_back(std::move(normal));
      m.materials[0].normalImage = int(m.images.size()) - 1;
    }
  }
  Pose pose = restPose(m);
  if (args.size() >= 3) {
    const ModelClip* clip = m.findClip(args[2]);
    if (!clip) {
      std::fprintf(stderr, "%s: no clip \"%s\"\n", args[0].c_str(), args[2].c_str());
      return 1;
    }
    sampleClip(*clip, args.size() >= 4 ? std::stof(args[3]) : 0.0f, true, pose);
  }
  std::vector<glm::mat4> nodes, palette;
  // Must follow the clip sampling, since both the rigid placement and the skin palettes are built
  // from these matrices.
  nodeMatrices(m, pose, nodes);

  // Posed triangles in model space.
  struct Tri {
    glm::vec3 p[3];
    glm::vec2 uv[3];
    glm::vec4 t[3];  // posed tangents
    int material;
  };
  std::vector<Tri> tris;
  // Starts inside out, so the first vertex sets both corners.
  glm::vec3 lo(1e9f), hi(-1e9f);
  for (size_t n = 0; n < m.nodes.size(); ++n) {
    const ModelNode& node = m.nodes[n];
    if (node.mesh < 0) continue;
    // The palette is reused between nodes, so it has to be refilled before placing() reads it for
    // this one.
    if (node.skin >= 0) skinPalette(m, node.skin, nodes, palette);
    for (const auto& prim : m.meshes[node.mesh].primitives) {
      // A skinned vertex is placed by the weighted sum of its four joint matrices, without the
      // node's own matrix; others move rigidly with the node.
      auto placing = [&](uint32_t i) {
        if (node.skin >= 0 && !prim.joints.empty()) {
          glm::mat4 s(0);
          for (int k = 0; k < 4; ++k) s += palette[prim.joints[i][k]] * prim.weights[i][k];
          return s;
        }
        return nodes[n];
      };
      for (size_t t = 0; t + 2 < prim.indices.size(); t += 3) {
        Tri tri{};
        tri.material = prim.material;
        for (int k = 0; k < 3; ++k) {
          uint32_t i = prim.indices[t + k];
          const glm::mat4 at = placing(i);
          tri.p[k] = glm::vec3(at * glm::vec4(prim.positions[i], 1));
          const glm::vec4 tan = i < prim.tangents.size() ? prim.tangents[i] : glm::vec4(1, 0, 0, 1);
          // The 3x3 part drops the translation, as a tangent is a direction; w is a sign and
          // passes through untouched.
          tri.t[k] = glm::vec4(glm::mat3(at) * glm::vec3(tan), tan.w);
          tri.uv[k] = prim.uvs.empty() ? glm::vec2(0) : prim.uvs[i];
          lo = glm::min(lo, tri.p[k]);
          hi = glm::max(hi, tri.p[k]);
        }
        tris.push_back(tri);
      }
    }
  }
  // Keeps ground level in the frame: a model spanning y 1 to 2 is framed as 0 to 2.
  lo.y = std::min(lo.y, 0.0f);
  const glm::vec3 centre = (lo + hi) * 0.5f;
  const float radius = std::max(glm::length(hi - lo) * 0.5f, 0.05f);
  const float y = glm::radians(yaw);
  // Yaw 0 looks from +z and positive yaw swings the eye towards +x. At 2.6 radii the bounding
  // sphere spans about 22.6 degrees each side, roughly filling the 45 degree view.
  const glm::vec3 eye = centre + radius * 2.6f * glm::normalize(glm::vec3(std::sin(y), 0.45f, std::cos(y)));
  // The game's axes are left-handed (+x right, +z forward): mirror x into a right-handed view.
  const glm::mat4 view = glm::lookAt(eye * glm::vec3(-1, 1, 1), centre * glm::vec3(-1, 1, 1), {0, 1, 0}) *
                         glm::scale(glm::mat4(1), {-1, 1, 1});
  const glm::mat4 vp = glm::perspective(glm::radians(45.0f), 1.0f, 0.01f, 100.0f) * view;
  const glm::vec3 sun = glm::normalize(glm::vec3(0.4f, 0.9f, 0.5f));

  Target tgt;
  for (int py = 0; py < kSize; ++py)
    for (int px = 0; px < kSize; ++px) {
      float g = 0.16f + 0.1f * float(py) / kSize;
      for (int c = 0; c < 3; ++c)
        tgt.rgb[(py * kSize + px) * 3 + c] = uint8_t(255 * g * (c == 2 ? 1.2f : 1.0f));
    }
  for (const Tri& t : tris) {
    glm::vec3 n = glm::cross(t.p[1] - t.p[0], t.p[2] - t.p[0]);
    if (glm::length(n) < 1e-12f) continue;
    n = glm::normalize(n);
    glm::vec3 s[3];
    bool behind = false;
    for (int k = 0; k < 3; ++k) {
      glm::vec4 c = vp * glm::vec4(t.p[k], 1);
      // Triangles are not clipped, so one corner at or behind the eye drops the whole triangle;
      // dividing by such a w would throw the point across the screen.
      if (c.w <= 0.01f) behind = true;
      // Flips y, because image rows run downwards, and keeps w, the distance along the view axis,
      // as depth.
      s[k] = glm::vec3((c.x / c.w * 0.5f + 0.5f) * kSize, (0.5f - c.y / c.w * 0.5f) * kSize, c.w);
    }
    if (behind) continue;
    // Twice the signed area. Either sign is accepted, so faces are drawn from both sides.
    const float area = (s[1].x - s[0].x) * (s[2].y - s[0].y) - (s[2].x - s[0].x) * (s[1].y - s[0].y);
    if (std::abs(area) < 1e-6f) continue;
    const ModelMaterial mat = t.material >= 0 ? m.materials[t.material] : ModelMaterial{};
    // The box is clamped to the image, so a triangle wholly off screen gives empty loops.
    int x0 = std::max(0, int(std::min({s[0].x, s[1].x, s[2].x}))),
        x1 = std::min(kSize - 1, int(std::max({s[0].x, s[1].x, s[2].x})) + 1);
    int y0 = std::max(0, int(std::min({s[0].y, s[1].y, s[2].y}))),
        y1 = std::min(kSize - 1, int(std::max({s[0].y, s[1].y, s[2].y})) + 1);
    for (int py = y0; py <= y1; ++py)
      for (int px = x0; px <= x1; ++px) {
        float fx = px + 0.5f, fy = py + 0.5f;
        // Dividing by the signed area makes inside weights positive for either winding. For
        // corners (0,0), (4,0), (0,4) and pixel centre (0.5,0.5): area 16, weights 0.75, 0.125,
        // 0.125.
        float w0 = ((s[1].x - fx) * (s[2].y - fy) - (s[2].x - fx) * (s[1].y - fy)) / area;
        float w1 = ((s[2].x - fx) * (s[0].y - fy) - (s[0].x - fx) * (s[2].y - fy)) / area;
        float w2 = 1 - w0 - w1;
        if (w0 < 0 || w1 < 0 || w2 < 0) continue;
        float z = w0 * s[0].z + w1 * s[1].z + w2 * s[2].z;
        float& d = tgt.depth[py * kSize + px];
        // At equal depth the triangle drawn first stays.
        if (z >= d) continue;
        d = z;
        const glm::vec2 uv = w0 * t.uv[0] + w1 * t.uv[1] + w2 * t.uv[2];
        const glm::vec3 nb = bent(m, mat, uv, n, w0 * t.t[0] + w1 * t.t[1] + w2 * t.t[2]);
        // Faces turned away from the sun keep 0.35 of their colour; those facing it reach 1.
        const float light = 0.35f + 0.65f * std::max(0.0f, glm::dot(nb, sun));
        glm::vec3 col = sample(m, mat, uv) * light + mat.emissive * 0.3f;
        for (int c = 0; c < 3; ++c)
          tgt.rgb[(py * kSize + px) * 3 + c] = uint8_t(std::clamp(col[c], 0.0f, 1.0f) * 255);
      }
  }
  if (!stbi_write_png(args[1].c_str(), kSize, kSize, 3, tgt.rgb.data(), kSize * 3)) {
    std::fprintf(stderr, "cannot write %s\n", args[1].c_str());
    return 1;
  }
  return 0;
}
