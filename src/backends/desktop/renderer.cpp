#include "backends/desktop/renderer.h"

#include <epoxy/gl.h>
#include <stb_image.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

namespace tz::desktop {

namespace {

// Shader bodies; the version line is chosen at run time (desktop core or ES 3.0).
const char* kPrecision = "#ifdef GL_ES\nprecision highp float;\nprecision highp sampler2DShadow;\n#endif\n";

// Skins the vertex in model space when uSkinned is 1, then takes it to the world, to the camera's
// clip space and to the light's. The normal has its own matrix so that uneven scaling keeps it
// perpendicular to the surface. The attribute locations must match the order in which
// buildMeshes() and modelMesh() set up their buffers.
const char* kLitVs = R"(
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
layout(location = 3) in vec4 aJoints;
layout(location = 4) in vec4 aWeights;
layout(location = 5) in vec4 aTangent;  // xyz unit, w the bitangent's handedness
uniform mat4 uModel, uViewProj, uLightViewProj;
uniform mat3 uNormalMat;
uniform vec2 uUvScale;
uniform int uSkinned;
uniform mat4 uBones[kMaxBones];
out vec3 vWorld;
out vec3 vNormal;
out vec3 vTangent;
out vec3 vBitangent;
out vec2 vUv;
out vec4 vLight;
void main() {
  vec4 local = vec4(aPos, 1.0);
  vec3 normal = aNormal;
  vec3 tangent = aTangent.xyz;
  if (uSkinned == 1) {
    mat4 skin = aWeights.x * uBones[int(aJoints.x)] + aWeights.y * uBones[int(aJoints.y)] +
                aWeights.z * uBones[int(aJoints.z)] + aWeights.w * uBones[int(aJoints.w)];
    local = skin * local;
    normal = mat3(skin) * normal;
    tangent = mat3(skin) * tangent;
  }
  vec4 world = uModel * local;
  vWorld = world.xyz;
  vNormal = uNormalMat * normal;
  // Surface directions go with the model matrix; the bitangent is made before it, so a
  // mirroring scale mirrors it too.
  vTangent = mat3(uModel) * tangent;
  vBitangent = mat3(uModel) * (cross(normal, tangent) * aTangent.w);
  vUv = aUv * uUvScale;
  vLight = uLightViewProj * world;
  gl_Position = uViewProj * world;
}
)";

const char* kLitFs = R"(
in vec3 vWorld;
in vec3 vNormal;
in vec3 vTangent;
in vec3 vBitangent;
in vec2 vUv;
in vec4 vLight;
uniform vec4 uColor;
uniform sampler2D uTex;
uniform sampler2D uNormalTex;
uniform int uNormalOn;
uniform sampler2DShadow uShadow;
uniform vec3 uLightDir;     // the direction the light travels
uniform vec3 uLightColor;   // colour × intensity
uniform vec3 uSkyColor;     // ambient from above
uniform vec3 uGroundColor;  // ambient from below
uniform float uAmbient;
uniform vec3 uCamPos;
uniform vec3 uFogColor;
uniform float uFogDensity;
uniform float uFogStart;
uniform int uShadowOn;
uniform vec3 uEmissive;
uniform int uPointCount;
uniform vec4 uPointPos[kMaxPointLights];    // xyz position, w range
uniform vec3 uPointColor[kMaxPointLights];  // colour × intensity
out vec4 fragColor;

float shadowAt(vec3 n) {
  if (uShadowOn == 0) return 1.0;
  vec3 p = vLight.xyz / vLight.w * 0.5 + 0.5;
  if (p.x <= 0.0 || p.y <= 0.0 || p.x >= 1.0 || p.y >= 1.0 || p.z >= 1.0) return 1.0;
  float slope = 1.0 - abs(dot(n, uLightDir));
  p.z -= 0.0015 + 0.003 * slope;
  vec2 texel = vec2(1.0 / float(textureSize(uShadow, 0).x));
  float s = 0.0;
  s += texture(uShadow, vec3(p.xy + vec2(-0.5, -0.5) * texel, p.z));
  s += texture(uShadow, vec3(p.xy + vec2( 0.5, -0.5) * texel, p.z));
  s += texture(uShadow, vec3(p.xy + vec2(-0.5,  0.5) * texel, p.z));
  s += texture(uShadow, vec3(p.xy + vec2( 0.5,  0.5) * texel, p.z));
  return s * 0.25;
}

void main() {
  vec4 base = uColor * texture(uTex, vUv);
  vec3 face = normalize(vNormal);
  vec3 n = face;
  if (uNormalOn == 1) {
    vec3 m = texture(uNormalTex, vUv).xyz * 2.0 - 1.0;
    vec3 t = normalize(vTangent - face * dot(face, vTangent));
    n = normalize(t * m.x + normalize(vBitangent) * m.y + face * m.z);
  }
  float ndl = dot(n, -uLightDir);
  // Half-lambert keeps the dark side readable: a soft, flat low-poly look.
  float wrap = ndl * 0.5 + 0.5;
  float diffuse = wrap * wrap;
  // Shadows follow the geometry: a normal map's bumps would only add acne.
  float shadow = dot(face, -uLightDir) > 0.0 ? shadowAt(face) : 0.0;
  diffuse *= mix(0.45, 1.0, shadow);
  float up = n.y * 0.5 + 0.5;
  vec3 ambient = uAmbient * mix(uGroundColor, uSkyColor, up);
  vec3 light = ambient + (1.0 - uAmbient * 0.5) * diffuse * uLightColor;
  // Lamps and flashes: smooth falloff to nothing at the range, no shadows.
  for (int i = 0; i < uPointCount; ++i) {
    vec3 d = uPointPos[i].xyz - vWorld;
    float dist = length(d);
    float k = clamp(1.0 - dist / uPointPos[i].w, 0.0, 1.0);
    float lambert = max(dot(n, d / max(dist, 1e-3)), 0.0) * 0.8 + 0.2;
    light += uPointColor[i] * (k * k * lambert);
  }
  vec3 lit = base.rgb * light + uEmissive;
  float dist = max(length(vWorld - uCamPos) - uFogStart, 0.0);
  float fog = exp(-uFogDensity * dist);
  fragColor = vec4(mix(uFogColor, lit, clamp(fog, 0.0, 1.0)), base.a);
}
)";

// Shadow pass: uses the same attribute locations and the same skinning as kLitVs, so one vertex
// array serves both passes and a skinned model's shadow follows its pose. uViewProj holds the
// light's matrix here.
const char* kDepthVs = R"(
layout(location = 0) in vec3 aPos;
layout(location = 3) in vec4 aJoints;
layout(location = 4) in vec4 aWeights;
uniform mat4 uModel, uViewProj;
uniform int uSkinned;
uniform mat4 uBones[kMaxBones];
void main() {
  vec4 local = vec4(aPos, 1.0);
  if (uSkinned == 1)
    local = (aWeights.x * uBones[int(aJoints.x)] + aWeights.y * uBones[int(aJoints.y)] +
             aWeights.z * uBones[int(aJoints.z)] + aWeights.w * uBones[int(aJoints.w)]) * local;
  gl_Position = uViewProj * uModel * local;
}
)";

// The shadow framebuffer has no colour buffer, so this value is dropped; depth is what the pass
// keeps.
const char* kDepthFs = R"(
out vec4 fragColor;
void main() { fragColor = vec4(1.0); }
)";

// Makes one triangle from the vertex number, with no vertex buffer: 0, 1 and 2 give (-1, -1), (3,
// -1) and (-1, 3), which covers the whole screen once clipped.
const char* kSkyVs = R"(
out vec2 vNdc;
void main() {
  vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2)) * 2.0 - 1.0;
  vNdc = p;
  gl_Position = vec4(p, 1.0, 1.0);  // on the far plane: drawn only where nothing else is
}
)";

const char* kSkyFs = R"(
in vec2 vNdc;
uniform mat4 uInvViewProj;
uniform vec3 uCamPos, uHorizon, uZenith, uGround;
uniform vec3 uSunDir;    // towards the sun
uniform vec3 uSunColor;  // 0 without a disc
uniform float uClouds;   // cover 0..1
out vec4 fragColor;

float hash(vec2 p) { return fract(sin(dot(p, vec2(127.1, 311.7))) * 43758.5453); }
float noise(vec2 p) {
  vec2 i = floor(p), f = fract(p);
  f = f * f * (3.0 - 2.0 * f);
  return mix(mix(hash(i), hash(i + vec2(1.0, 0.0)), f.x), mix(hash(i + vec2(0.0, 1.0)), hash(i + vec2(1.0)), f.x),
             f.y);
}

void main() {
  vec4 far = uInvViewProj * vec4(vNdc, 1.0, 1.0);
  vec3 dir = normalize(far.xyz / far.w - uCamPos);
  vec3 c;
  if (dir.y >= 0.0) {
    c = mix(uHorizon, uZenith, pow(dir.y, 0.55));
    float sun = max(dot(dir, uSunDir), 0.0);
    // Clouds on a flat layer overhead, thinning towards the horizon.
    vec2 q = dir.xz / (dir.y + 0.12) * 1.6;
    float f = noise(q) * 0.5 + noise(q * 2.03 + 7.1) * 0.3 + noise(q * 4.1 + 3.7) * 0.2;
    float edge = mix(0.72, 0.18, uClouds);
    float cover = smoothstep(edge, edge + 0.2, f) * smoothstep(0.0, 0.2, dir.y) * min(uClouds * 3.0, 1.0);
    float skyLum = dot(uZenith, vec3(0.3, 0.55, 0.15));
    // Stars only where the sky is dark, hidden by cloud.
    vec3 cell = floor(dir * 260.0);
    float star = step(0.9985, hash(cell.xy + cell.z * 17.13)) * clamp(1.0 - skyLum * 6.0, 0.0, 1.0) * (1.0 - cover);
    c += vec3(star) * smoothstep(0.05, 0.3, dir.y);
    // Sun: a disc, its glow, and the sky warming around it.
    c += uSunColor * (pow(sun, 8.0) * 0.25 + pow(sun, 180.0) * 0.6 + smoothstep(0.9993, 0.9996, sun) * 4.0) *
         (1.0 - cover * 0.85);
    vec3 cloudLit = mix(uHorizon * 0.75 + uZenith * 0.1, vec3(0.95) * max(skyLum * 2.0, 0.2), 0.6) +
                    uSunColor * pow(sun, 6.0) * 0.3;
    c = mix(c, cloudLit, cover * 0.9);
  } else {
    c = mix(uHorizon, uGround, clamp(-dir.y * 5.0, 0.0, 1.0));
  }
  fragColor = vec4(c, 1.0);
}
)";

struct Vertex {
  float p[3], n[3], uv[2];
  float t[4] = {1, 0, 0, 1};  // tangent along u, handedness in w: for normal-mapped ground
};

// Model vertices also carry their joints and weights (floats: ES 3.0 has no integer
// attributes without extra state).
struct SkinnedVertex {
  // The field order is that of attribute locations 0 to 5, except that the tangent comes last in
  // both. Twenty floats make 80 bytes a vertex.
  float p[3], n[3], uv[2], j[4], w[4], t[4];
};

struct Builder {
  std::vector<Vertex> v;
  std::vector<unsigned> i;
  unsigned add(glm::vec3 p, glm::vec3 n, glm::vec2 uv) {
    v.push_back({{p.x, p.y, p.z}, {n.x, n.y, n.z}, {uv.x, uv.y}, {1, 0, 0, 1}});
    return unsigned(v.size() - 1);
  }
  // Adds a triangle facing its vertices' normals (outwards), whatever order it came in.
  void tri(unsigned a, unsigned b, unsigned c) {
    auto P = [&](unsigned k) { return glm::vec3(v[k].p[0], v[k].p[1], v[k].p[2]); };
    auto N = [&](unsigned k) { return glm::vec3(v[k].n[0], v[k].n[1], v[k].n[2]); };
    glm::vec3 face = glm::cross(P(b) - P(a), P(c) - P(a));
    if (glm::dot(face, N(a) + N(b) + N(c)) < 0) std::swap(b, c);
    i.insert(i.end(), {a, b, c});
  }
  void quad(unsigned a, unsigned b, unsigned c, unsigned d) {
    tri(a, b, c);
    tri(a, c, d);
  }
  // Tangents from the texture coordinates, as models get theirs at load.
  void tangents() {
    std::vector<glm::vec3> t(v.size(), glm::vec3(0)), b(v.size(), glm::vec3(0));
    auto P = [&](unsigned k) { return glm::vec3(v[k].p[0], v[k].p[1], v[k].p[2]); };
    auto U = [&](unsigned k) { return glm::vec2(v[k].uv[0], v[k].uv[1]); };
    for (size_t f = 0; f + 2 < i.size(); f += 3) {
      const unsigned a = i[f], c1 = i[f + 1], c2 = i[f + 2];
      const glm::vec3 e1 = P(c1) - P(a), e2 = P(c2) - P(a);
      const glm::vec2 d1 = U(c1) - U(a), d2 = U(c2) - U(a);
      const float r = d1.x * d2.y - d2.x * d1.y;
      if (std::fabs(r) < 1e-12f) continue;
      const glm::vec3 tu = (e1 * d2.y - e2 * d1.y) / r, tv = (e2 * d1.x - e1 * d2.x) / r;
      for (unsigned k : {a, c1, c2}) t[k] += tu, b[k] += tv;
    }
    for (size_t k = 0; k < v.size(); ++k) {
      const glm::vec3 n(v[k].n[0], v[k].n[1], v[k].n[2]);
      glm::vec3 tk = t[k] - n * glm::dot(n, t[k]);
      if (glm::length(tk) < 1e-6f) tk = std::fabs(n.x) < 0.9f ? glm::vec3(1, 0, 0) : glm::vec3(0, 0, 1);
      tk = glm::normalize(tk - n * glm::dot(n, tk));
      const float w = glm::dot(glm::cross(n, tk), b[k]) < 0 ? -1.0f : 1.0f;
      v[k].t[0] = tk.x, v[k].t[1] = tk.y, v[k].t[2] = tk.z, v[k].t[3] = w;
    }
  }
};

// Unit cube centred on the origin. It has 24 vertices rather than 8, because a corner needs a
// different normal and texture coordinate on each of its three faces.
void box(Builder& m) {
  const glm::vec3 axes[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  for (int a = 0; a < 3; ++a)
    for (float sgn : {1.0f, -1.0f}) {
      // u and w are the two axes after a, wrapping round, so they span the face: for a = 1 (y)
      // they are z and x.
      glm::vec3 n = axes[a] * sgn, u = axes[(a + 1) % 3], w = axes[(a + 2) % 3];
      unsigned k[4];
      const glm::vec2 uv[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
      for (int c = 0; c < 4; ++c) {
        // Corners 0 to 3 run (-,-), (+,-), (+,+), (-,+) in u and w, round the edge as quad()
        // needs.
        float su = (c == 1 || c == 2) ? 0.5f : -0.5f, sw = (c >= 2) ? 0.5f : -0.5f;
        k[c] = m.add(n * 0.5f + u * su + w * sw, n, uv[c]);
      }
      m.quad(k[0], k[1], k[2], k[3]);
    }
}

void plane(Builder& m) {
  // 10 × 10 units in x and z, facing up, in 10 × 10 cells so fog and shadows interpolate well.
  const int n = 10;
  for (int z = 0; z <= n; ++z)
    for (int x = 0; x <= n; ++x) m.add({-5.0f + x, 0, -5.0f + z}, {0, 1, 0}, {float(x) / n, float(z) / n});
  for (int z = 0; z < n; ++z)
    for (int x = 0; x < n; ++x) {
      // A row holds n + 1 = 11 vertices, so the cell at x = 2, z = 1 starts at 13 and has the
      // corners 13, 14, 25 and 24.
      unsigned a = z * (n + 1) + x;
      m.quad(a, a + 1, a + n + 2, a + n + 1);
    }
}

// A ring-by-ring surface of revolution about y: radius(t) and y(t) for t in [0, 1].
template <class R, class Y, class NormalF>
void lathe(Builder& m, int rings, int slices, R radius, Y height, NormalF normal) {
  // The builder may already hold other parts, so this surface's indices start from here.
  unsigned first = unsigned(m.v.size());
  for (int r = 0; r <= rings; ++r) {
    float t = float(r) / rings;
    // Goes one past the last slice: the seam has two vertices at the same place, with u = 0 and u
    // = 1. Sharing one would squeeze the whole texture backwards into the last slice.
    for (int s = 0; s <= slices; ++s) {
      float ang = float(s) / slices * 6.2831853f;
      glm::vec3 dir(std::cos(ang), 0, std::sin(ang));
      glm::vec3 p = dir * radius(t) + glm::vec3(0, height(t), 0);
      m.add(p, normal(t, dir), {float(s) / slices, t});
    }
  }
  for (int r = 0; r < rings; ++r)
    for (int s = 0; s < slices; ++s) {
      // a and b are the same slice on neighbouring rings. Where the radius is 0, at a pole, the
      // ring shrinks to a point and one triangle of each quad has no area, which draws nothing.
      unsigned a = first + r * (slices + 1) + s, b = a + slices + 1;
      m.quad(a, a + 1, b + 1, b);
    }
}

// Few segments on round shapes: the low-poly look, and cheap on software renderers.
void sphere(Builder& m) {
  // t runs from the bottom pole to the top one: t = 0 gives y = -0.5, and t = 0.5 gives the
  // equator with radius 0.5 at y = 0.
  lathe(
      m, 10, 16, [](float t) { return 0.5f * std::sin(t * 3.14159265f); },
      [](float t) { return -0.5f * std::cos(t * 3.14159265f); },
      [](float t, glm::vec3 d) {
        // The position on a sphere of radius 0.5, doubled, is already the unit normal.
        float a = t * 3.14159265f;
        return glm::vec3(d.x * std::sin(a), -std::cos(a), d.z * std::sin(a));
      });
}

// A flat disc of radius 0.5 as a fan round its centre. It has its own rim vertices, since those of
// the wall at the same place have normals pointing sideways. ny is +1 or -1 and decides through
// tri() which side shows.
void cap(Builder& m, float y, float ny, int slices) {
  unsigned c = m.add({0, y, 0}, {0, ny, 0}, {0.5f, 0.5f});
  unsigned first = unsigned(m.v.size());
  for (int s = 0; s <= slices; ++s) {
    float ang = float(s) / slices * 6.2831853f;
    m.add({0.5f * std::cos(ang), y, 0.5f * std::sin(ang)}, {0, ny, 0},
          {0.5f + 0.5f * std::cos(ang), 0.5f + 0.5f * std::sin(ang)});
  }
  for (int s = 0; s < slices; ++s) m.tri(c, first + s, first + s + 1);
}

// One band of quads is enough for a straight wall. The caps use the same 16 slices, so their rims
// meet the wall without gaps.
void cylinder(Builder& m) {
  // Diameter 1, height 2, centred.
  lathe(
      m, 1, 16, [](float) { return 0.5f; }, [](float t) { return -1 + 2 * t; },
      [](float, glm::vec3 d) { return d; });
  cap(m, 1, 1, 16);
  cap(m, -1, -1, 16);
}

void capsule(Builder& m) {
  // Diameter 1, height 2: two half spheres joined by a tube.
  auto radius = [](float t) {
    // The lower 40% of t sweeps a quarter circle, taking the radius from 0 at the pole to 0.5 at
    // the tube; the upper 40% mirrors it.
    if (t < 0.4f) return 0.5f * std::sin(t / 0.4f * 1.5707963f);
    if (t > 0.6f) return 0.5f * std::cos((t - 0.6f) / 0.4f * 1.5707963f);
    return 0.5f;
  };
  auto height = [](float t) {
    // Heights join up at the seams: -1 at t = 0, -0.5 at 0.4, 0 at 0.5, 0.5 at 0.6 and 1 at the
    // top.
    if (t < 0.4f) return -0.5f - 0.5f * std::cos(t / 0.4f * 1.5707963f);
    if (t > 0.6f) return 0.5f + 0.5f * std::sin((t - 0.6f) / 0.4f * 1.5707963f);
    return -0.5f + (t - 0.4f) / 0.2f;
  };
  auto normal = [](float t, glm::vec3 d) {
    // a is the normal's y: -1 at the bottom pole, 0 along the tube, +1 at the top.
    float a = t < 0.4f   ? -std::cos(t / 0.4f * 1.5707963f)
              : t > 0.6f ? std::sin((t - 0.6f) / 0.4f * 1.5707963f)
                         : 0.0f;
    // The horizontal part that makes the normal unit length. The max keeps rounding at the poles
    // from putting a negative number under the root.
    float h = std::sqrt(std::max(0.0f, 1 - a * a));
    return glm::vec3(d.x * h, a, d.z * h);
  };
  // Rings chosen so that t = 0.4 and 0.6 fall exactly on ring boundaries.
  lathe(m, 10, 16, radius, height, normal);
}

// Rotation first, then translation: the pose of something standing at pos. prepare() inverts it to
// get the camera's view.
glm::mat4 toMat(const glm::vec3& pos, const glm::quat& rot) {
  return glm::translate(glm::mat4(1), pos) * glm::mat4_cast(rot);
}

glm::vec3 rgb(const Color& c) { return {c.r, c.g, c.b}; }

}  // namespace

// ready_ is set as the last step of init(), so past this check the names below were all created.
// The scaled target is the exception, as it is made on demand.
SceneRenderer::~SceneRenderer() {
  if (!ready_) return;
  if (sceneFbo_) {
    glDeleteFramebuffers(1, &sceneFbo_);
    glDeleteTextures(1, &sceneColor_);
    glDeleteRenderbuffers(1, &sceneDepth_);
  }
  for (auto& [name, m] : meshes_) {
    glDeleteVertexArrays(1, &m.vao);
    glDeleteBuffers(1, &m.vbo);
    glDeleteBuffers(1, &m.ebo);
  }
  for (auto& [p, m] : modelMeshes_) {
    glDeleteVertexArrays(1, &m.vao);
    glDeleteBuffers(1, &m.vbo);
    glDeleteBuffers(1, &m.ebo);
  }
  for (auto& [img, id] : imageTextures_) glDeleteTextures(1, &id);
  // white_ is not in this list, although textures that could not be read carry its id, so it is
  // deleted once, by itself below.
  if (!textures_.empty()) glDeleteTextures(GLsizei(textures_.size()), textures_.data());
  glDeleteTextures(1, &white_);
  glDeleteTextures(1, &shadowTex_);
  glDeleteFramebuffers(1, &shadowFbo_);
  glDeleteVertexArrays(1, &emptyVao_);
  glDeleteProgram(litProg_);
  glDeleteProgram(depthProg_);
  glDeleteProgram(skyProg_);
}

unsigned SceneRenderer::compile(const char* vs, const char* fs, std::string& error) {
  const std::string version = gles_ ? "#version 300 es\n" : "#version 330 core\n";
  auto stage = [&](GLenum kind, const char* body) -> unsigned {
    std::string src = version + kPrecision + "#define kMaxBones " + std::to_string(kMaxBones) + "\n" +
                      "#define kMaxPointLights " + std::to_string(RenderEnvironment::kMaxPointLights) + "\n" +
                      body;
    const char* p = src.c_str();
    unsigned s = glCreateShader(kind);
    glShaderSource(s, 1, &p, nullptr);
    glCompileShader(s);
    int ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
      char log[2048];
      glGetShaderInfoLog(s, sizeof log, nullptr, log);
      error = std::string("shader: ") + log;
      glDeleteShader(s);
      return 0;
    }
    return s;
  };
  unsigned v = stage(GL_VERTEX_SHADER, vs);
  if (!v) return 0;
  unsigned f = stage(GL_FRAGMENT_SHADER, fs);
  if (!f) {
    glDeleteShader(v);
    return 0;
  }
  unsigned prog = glCreateProgram();
  glAttachShader(prog, v);
  glAttachShader(prog, f);
  glLinkProgram(prog);
  glDeleteShader(v);
  glDeleteShader(f);
  int ok = 0;
  glGetProgramiv(prog, GL_LINK_STATUS, &ok);
  if (!ok) {
    char log[2048];
    glGetProgramInfoLog(prog, sizeof log, nullptr, log);
    error = std::string("shader link: ") + log;
    glDeleteProgram(prog);
    return 0;
  }
  return prog;
}

bool SceneRenderer::init(std::string& error) {
  litProg_ = compile(kLitVs, kLitFs, error);
  depthProg_ = litProg_ ? compile(kDepthVs, kDepthFs, error) : 0;
  skyProg_ = depthProg_ ? compile(kSkyVs, kSkyFs, error) : 0;
  if (!skyProg_) return false;
  auto L = [&](const char* n) { return glGetUniformLocation(litProg_, n); };
  lit_ = {L("uModel"),        L("uNormalMat"),   L("uViewProj"),   L("uLightViewProj"), L("uColor"),
          L("uTex"),          L("uShadow"),      L("uLightDir"),   L("uLightColor"),    L("uAmbient"),
          L("uCamPos"),       L("uFogColor"),    L("uFogDensity"), L("uShadowOn"),      L("uSkyColor"),
          L("uUvScale"),      L("uEmissive"),    L("uSkinned"),    L("uBones[0]"),      L("uNormalTex"),
          L("uNormalOn"),     L("uGroundColor"), L("uFogStart"),   L("uPointCount"),    L("uPointPos[0]"),
          L("uPointColor[0]")};
  depthModel_ = glGetUniformLocation(depthProg_, "uModel");
  depthSkinned_ = glGetUniformLocation(depthProg_, "uSkinned");
  depthBones_ = glGetUniformLocation(depthProg_, "uBones[0]");
  depthViewProj_ = glGetUniformLocation(depthProg_, "uViewProj");
  skyInvViewProj_ = glGetUniformLocation(skyProg_, "uInvViewProj");
  skyCamPos_ = glGetUniformLocation(skyProg_, "uCamPos");
  skyHorizon_ = glGetUniformLocation(skyProg_, "uHorizon");
  skyZenith_ = glGetUniformLocation(skyProg_, "uZenith");
  skyGround_ = glGetUniformLocation(skyProg_, "uGround");
  skySunDir_ = glGetUniformLocation(skyProg_, "uSunDir");
  skySunColor_ = glGetUniformLocation(skyProg_, "uSunColor");
  skyClouds_ = glGetUniformLocation(skyProg_, "uClouds");

  glGenVertexArrays(1, &emptyVao_);
  const unsigned char px[4] = {255, 255, 255, 255};
  glGenTextures(1, &white_);
  glBindTexture(GL_TEXTURE_2D, white_);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, px);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);

  glGenTextures(1, &shadowTex_);
  glBindTexture(GL_TEXTURE_2D, shadowTex_);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, kShadowSize, kShadowSize, 0, GL_DEPTH_COMPONENT,
               GL_UNSIGNED_INT, nullptr);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
  glGenFramebuffers(1, &shadowFbo_);
  glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo_);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadowTex_, 0);
  const GLenum none = GL_NONE;
  glDrawBuffers(1, &none);
  glReadBuffer(GL_NONE);
  bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  if (!complete) {
    error = "shadow map framebuffer incomplete";
    return false;
  }
  buildMeshes();
  ready_ = true;
  return true;
}

void SceneRenderer::buildMeshes() {
  constexpr std::pair<std::string_view, void (*)(Builder&)> kinds[] = {
      {"box", box}, {"plane", plane}, {"sphere", sphere}, {"cylinder", cylinder}, {"capsule", capsule}};
  static_assert(std::size(kinds) == kPrimitiveMeshes.size());
  static_assert(
      [&] {
        for (size_t i = 0; i < kPrimitiveMeshes.size(); ++i)
          if (kinds[i].first != kPrimitiveMeshes[i]) return false;
        return true;
      }(),
      "every primitive a scene may name has a builder here");
  for (auto& [name, make] : kinds) {
    Builder b;
    make(b);
    b.tangents();
    Mesh m;
    glGenVertexArrays(1, &m.vao);
    glBindVertexArray(m.vao);
    glGenBuffers(1, &m.vbo);
    glBindBuffer(GL_ARRAY_BUFFER, m.vbo);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(b.v.size() * sizeof(Vertex)), b.v.data(), GL_STATIC_DRAW);
    glGenBuffers(1, &m.ebo);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m.ebo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(b.i.size() * sizeof(unsigned)), b.i.data(),
                 GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex), (void*)offsetof(Vertex, p));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex), (void*)offsetof(Vertex, n));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex), (void*)offsetof(Vertex, uv));
    glEnableVertexAttribArray(5);
    glVertexAttribPointer(5, 4, GL_FLOAT, GL_FALSE, sizeof(Vertex), (void*)offsetof(Vertex, t));
    glBindVertexArray(0);
    m.count = int(b.i.size());
    meshes_[std::string(name)] = m;
  }
}

// Returns the GL texture for t, loading its file on first use. The id is kept in the Texture
// itself, so later calls cost one comparison. Null gives white, so callers can pass a material's
// map unchecked.
unsigned SceneRenderer::texture(const Texture* t) {
  if (!t) return white_;
  if (t->backendId) return t->backendId;
  int tw = 0, th = 0, n = 0;
  auto file = root_ / t->path();
  // The 4 asks for RGBA whatever the file holds, matching the upload format below.
  unsigned char* px = stbi_load(file.string().c_str(), &tw, &th, &n, 4);
  if (!px) {
    // The scene loader reports missing files; an unreadable one shows white, once logged.
    if (log_) log_->log("render: cannot read texture " + t->path());
    // Remembering white as this texture's id keeps the file from being tried and logged again
    // every frame.
    t->backendId = white_;
    return white_;
  }
  unsigned id = 0;
  glGenTextures(1, &id);
  glBindTexture(GL_TEXTURE_2D, id);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, tw, th, 0, GL_RGBA, GL_UNSIGNED_BYTE, px);
  stbi_image_free(px);
  // The minifying filter set next reads mipmaps; without them the texture would be incomplete and
  // would not sample properly.
  glGenerateMipmap(GL_TEXTURE_2D);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
  textures_.push_back(id);
  t->backendId = id;
  return id;
}

// Uploads a model primitive once and finds it again by its address. The primitive must therefore
// stay where it is, and changes made to its data after the first draw do not show.
const SceneRenderer::Mesh* SceneRenderer::modelMesh(const ModelPrimitive& p) {
  auto [it, added] = modelMeshes_.try_emplace(&p);
  Mesh& m = it->second;
  if (!added) return &m;
  std::vector<SkinnedVertex> v(p.positions.size());
  for (size_t i = 0; i < v.size(); ++i) {
    SkinnedVertex& o = v[i];
    // Missing attributes get neutral values: normal up, texture coordinate 0, full weight on the
    // first joint, tangent along x. The shader can then read all six attributes for any model.
    const glm::vec3 n = i < p.normals.size() ? p.normals[i] : glm::vec3(0, 1, 0);
    const glm::vec2 uv = i < p.uvs.size() ? p.uvs[i] : glm::vec2(0);
    const glm::vec4 w = i < p.weights.size() ? p.weights[i] : glm::vec4(1, 0, 0, 0);
    const glm::vec4 t = i < p.tangents.size() ? p.tangents[i] : glm::vec4(1, 0, 0, 1);
    o = {{p.positions[i].x, p.positions[i].y, p.positions[i].z},
         {n.x, n.y, n.z},
         {uv.x, uv.y},
         {0, 0, 0, 0},
         {w.x, w.y, w.z, w.w},
         {t.x, t.y, t.z, t.w}};
    // Joint numbers are clamped to the last slot of uBones, since an index beyond it would read
    // outside the shader's array.
    if (i < p.joints.size())
      for (int k = 0; k < 4; ++k) o.j[k] = float(std::min<int>(p.joints[i][k], kMaxBones - 1));
  }
  glGenVertexArrays(1, &m.vao);
  glBindVertexArray(m.vao);
  glGenBuffers(1, &m.vbo);
  glBindBuffer(GL_ARRAY_BUFFER, m.vbo);
  glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(v.size() * sizeof(SkinnedVertex)), v.data(), GL_STATIC_DRAW);
  glGenBuffers(1, &m.ebo);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m.ebo);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(p.indices.size() * sizeof(uint32_t)), p.indices.data(),
               GL_STATIC_DRAW);
  // The position in this table is the attribute location in the shader; the first number is how
  // many floats it has.
  const std::pair<int, size_t> attrs[] = {{3, offsetof(SkinnedVertex, p)},  {3, offsetof(SkinnedVertex, n)},
                                          {2, offsetof(SkinnedVertex, uv)}, {4, offsetof(SkinnedVertex, j)},
                                          {4, offsetof(SkinnedVertex, w)},  {4, offsetof(SkinnedVertex, t)}};
  for (unsigned a = 0; a < std::size(attrs); ++a) {
    glEnableVertexAttribArray(a);
    glVertexAttribPointer(a, attrs[a].first, GL_FLOAT, GL_FALSE, sizeof(SkinnedVertex),
                          (void*)attrs[a].second);
  }
  glBindVertexArray(0);
  m.count = int(p.indices.size());
  return &m;
}

// The same as texture() for pixels that came inside a model, cached by the image's address. smooth
// takes effect on the first call for an image; later calls return the texture as it was made.
unsigned SceneRenderer::imageTexture(const ModelImage* img, bool smooth) {
  if (!img || img->width <= 0 || img->height <= 0) return white_;
  auto [it, added] = imageTextures_.try_emplace(img, 0);
  if (!added) return it->second;
  glGenTextures(1, &it->second);
  glBindTexture(GL_TEXTURE_2D, it->second);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, img->width, img->height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
               img->rgba.data());
  glGenerateMipmap(GL_TEXTURE_2D);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
  // Crisp texels: the models' small textures are meant to read as flat patches. Normal
  // maps are smooth, or every texel shows as a facet up close.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, smooth ? GL_LINEAR : GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
  return it->second;
}

// Picks the normal map in order: the material's own, then a file beside its colour map, then the
// model's embedded image. 0 means none, and drawItems() turns normal mapping off for the item.
unsigned SceneRenderer::normalOf(const RenderMaterial& m) {
  if (m.normalMap) return texture(m.normalMap);
  if (m.baseColorMap) {
    // A texture set: "NAME.png" brings its normal map as "NAME_normal.png" beside it.
    auto [it, added] = setNormals_.try_emplace(m.baseColorMap, 0);
    if (added) {
      // So "textures/wall.png" leads to "textures/wall_normal.png".
      std::filesystem::path file = m.baseColorMap->path();
      file.replace_filename(file.stem().string() + "_normal" + file.extension().string());
      // Taking an error code makes a failed file check count as "no such file" instead of
      // throwing.
      std::error_code ec;
      if (std::filesystem::is_regular_file(root_ / file, ec)) {
        setNormalTextures_.push_back(std::make_unique<Texture>(file.string()));
        it->second = texture(setNormalTextures_.back().get());
      }
    }
    // A stored 0 records that the search found nothing, so the disk is asked once per colour map
    // and not every frame.
    if (it->second) return it->second;
  }
  return m.normalImage ? imageTexture(m.normalImage, true) : 0;
}

// Draws the items in the given order with the program the caller has made current: depthProg_ if
// depthOnly, otherwise litProg_. It remembers what is bound and skips repeated binds, which pays
// off because prepare() sorts by mesh and texture.
void SceneRenderer::drawItems(const std::vector<Item*>& items, bool depthOnly) {
  const Mesh* bound = nullptr;
  unsigned boundTex = 0, boundNormal = 0;
  // -1 matches no real value, so the first item sets each state, whatever an earlier call left
  // behind.
  int frontCw = -1, skinned = -1, normalOn = -1;
  for (Item* it : items) {
    if (it->mesh != bound) {
      glBindVertexArray(it->mesh->vao);
      bound = it->mesh;
    }
    const int sk = it->boneCount > 0 ? 1 : 0;
    if (sk != skinned) glUniform1i(depthOnly ? depthSkinned_ : lit_.skinned, sk), skinned = sk;
    // Sent again for every skinned item: each has its own pose, even when two share a mesh.
    if (sk)
      glUniformMatrix4fv(depthOnly ? depthBones_ : lit_.bones, GLsizei(it->boneCount), GL_FALSE,
                         glm::value_ptr(bones_[it->boneOffset]));
    if (depthOnly) {
      glUniformMatrix4fv(depthModel_, 1, GL_FALSE, glm::value_ptr(it->model));
    } else {
      glm::mat3 m3(it->model);
      // The view mirrors z (the world's forward is +z), so outward faces wind clockwise
      // on screen, unless the object's own scale mirrors it back.
      int cw = glm::determinant(m3) >= 0 ? 1 : 0;
      if (cw != frontCw) glFrontFace(cw ? GL_CW : GL_CCW), frontCw = cw;
      // The inverse transpose keeps normals perpendicular under uneven scale: stretching x by 2
      // halves the normal's x. The shader normalises the length afterwards.
      glm::mat3 nm = glm::transpose(glm::inverse(m3));
      glUniformMatrix4fv(lit_.model, 1, GL_FALSE, glm::value_ptr(it->model));
      glUniformMatrix3fv(lit_.normalMat, 1, GL_FALSE, glm::value_ptr(nm));
      glUniform4fv(lit_.color, 1, it->color);
      glUniform2f(lit_.uvScale, it->uvScale[0], it->uvScale[1]);
      glUniform3fv(lit_.emissive, 1, it->emissive);
      if (it->tex != boundTex) {
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, it->tex);
        boundTex = it->tex;
      }
      const int mapped = it->normal ? 1 : 0;
      if (mapped != normalOn) glUniform1i(lit_.normalOn, mapped), normalOn = mapped;
      // Normal maps live on unit 2. Unit 0 is made active again because the colour texture bind
      // above counts on it when the unit has not changed.
      if (mapped && it->normal != boundNormal) {
        glActiveTexture(GL_TEXTURE2);
        glBindTexture(GL_TEXTURE_2D, it->normal);
        glActiveTexture(GL_TEXTURE0);
        boundNormal = it->normal;
      }
    }
    glDrawElements(GL_TRIANGLES, it->mesh->count, GL_UNSIGNED_INT, nullptr);
  }
  glBindVertexArray(0);
}

void SceneRenderer::draw(const RenderList& list, int fbW, int fbH) {
  auto t0 = std::chrono::steady_clock::now();
  if (!ready_ || fbW <= 0 || fbH <= 0) return;
  prepare(list, fbW, fbH);
  auto tPrep = std::chrono::steady_clock::now();
  const long a0 = allocationCount ? allocationCount() : 0;
  render(fbW, fbH);
  if (allocationCount) stats_.glAllocations += allocationCount() - a0;
  stats_.objects = int(items_.size());
  stats_.prepMs = std::chrono::duration<double, std::milli>(tPrep - t0).count();
  stats_.cpuMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

// Values outside 0.25 to 1 are clamped, so 0.1 becomes 0.25; NaN and infinity give full size.
void SceneRenderer::setRenderScale(float s) {
  renderScale_ = std::isfinite(s) ? std::clamp(s, 0.25f, 1.0f) : 1.0f;
}

// Returns the offscreen framebuffer for a scaled view. The GL names are made once and the storage
// is allocated again only when the size differs from the last one.
unsigned SceneRenderer::sceneTarget(int w, int h) {
  if (sceneFbo_ && sceneW_ == w && sceneH_ == h) return sceneFbo_;
  if (!sceneFbo_) {
    glGenFramebuffers(1, &sceneFbo_);
    glGenTextures(1, &sceneColor_);
    glGenRenderbuffers(1, &sceneDepth_);
  }
  glBindTexture(GL_TEXTURE_2D, sceneColor_);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  glBindTexture(GL_TEXTURE_2D, 0);
  glBindRenderbuffer(GL_RENDERBUFFER, sceneDepth_);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, w, h);
  glBindRenderbuffer(GL_RENDERBUFFER, 0);
  glBindFramebuffer(GL_FRAMEBUFFER, sceneFbo_);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, sceneColor_, 0);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, sceneDepth_);
  const bool ok = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  sceneW_ = w, sceneH_ = h;
  return ok ? sceneFbo_ : 0;
}

// Repeats the frame from what the last draw() prepared, at the given size. The camera's aspect
// ratio stays that of the earlier call.
void SceneRenderer::redraw(int fbW, int fbH) {
  if (ready_ && fbW > 0 && fbH > 0) render(fbW, fbH);
}

void SceneRenderer::prepare(const RenderList& list, int fbW, int fbH) {
  // Camera: the list's, or a default view of the sky without one.
  camera_ = list.hasCamera ? list.camera : RenderCamera{};
  const RenderCamera& c = camera_;
  const glm::vec3 pos = c.position;
  camPos_ = pos;
  camRight_ = c.rotation * glm::vec3(1, 0, 0);
  camFwd_ = c.rotation * glm::vec3(0, 0, 1);
  const float aspect = float(fbW) / float(fbH);
  const float nearClip = std::max(c.nearClip, 0.01f), farClip = std::max(c.farClip, nearClip + 0.1f);
  glm::mat4 proj =
      glm::perspective(glm::radians(std::clamp(c.fieldOfView, 1.0f, 179.0f)), aspect, nearClip, farClip);
  glm::mat4 view = glm::scale(glm::mat4(1), glm::vec3(1, 1, -1)) * glm::inverse(toMat(pos, c.rotation));
  viewProj_ = proj * view;

  // A sun casts shadows when the scene has one: a light, or an environment.
  env_ = list.environment;
  hasLight_ = !list.lights.empty() || env_.sunDisc;

  // What to draw.
  items_.clear();
  bones_.clear();
  for (const RenderItem& ri : list.items) {
    if (ri.primitive) {
      const Color& col = ri.material.baseColor;
      Item it{modelMesh(*ri.primitive),
              ri.world,
              {col.r, col.g, col.b, col.a},
              ri.material.baseColorMap ? texture(ri.material.baseColorMap)
                                       : imageTexture(ri.material.baseColorImage),
              ri.castShadows,
              glm::length(glm::vec3(ri.world[3]) - pos),
              {1, 1},
              {ri.material.emissive.r, ri.material.emissive.g, ri.material.emissive.b}};
      it.normal = normalOf(ri.material);
      if (ri.paletteCount > 0 && ri.paletteOffset + ri.paletteCount <= list.skinPalette.size()) {
        it.boneOffset = uint32_t(bones_.size());
        it.boneCount = std::min<uint32_t>(ri.paletteCount, kMaxBones);
        bones_.insert(bones_.end(), list.skinPalette.begin() + ri.paletteOffset,
                      list.skinPalette.begin() + ri.paletteOffset + it.boneCount);
      }
      items_.push_back(it);
      continue;
    }
    auto mesh = meshes_.find(ri.mesh);
    if (mesh == meshes_.end()) continue;
    const Color& col = ri.material.baseColor;
    Item it{&mesh->second,
            ri.world,
            {col.r, col.g, col.b, col.a},
            texture(ri.material.baseColorMap),
            ri.castShadows,
            0,
            {1, 1}};
    it.normal = normalOf(ri.material);
    if (ri.mesh == "plane") {
      // Ground textures repeat every 10 units instead of stretching over the plane.
      it.uvScale[0] = glm::length(glm::vec3(it.model[0]));
      it.uvScale[1] = glm::length(glm::vec3(it.model[2]));
    }
    it.depth = glm::length(glm::vec3(it.model[3]) - pos);
    items_.push_back(it);
  }
  opaque_.clear();
  blended_.clear();
  casters_.clear();
  for (auto& it : items_) {
    (it.color[3] < 0.999f ? blended_ : opaque_).push_back(&it);
    if (it.shadows) casters_.push_back(&it);
  }
  auto byMesh = [](Item* a, Item* b) {
    if (a->mesh != b->mesh) return a->mesh < b->mesh;
    return a->tex != b->tex ? a->tex < b->tex : a->normal < b->normal;
  };
  std::sort(opaque_.begin(), opaque_.end(), byMesh);
  std::sort(casters_.begin(), casters_.end(), byMesh);
  std::sort(blended_.begin(), blended_.end(), [](Item* a, Item* b) { return a->depth > b->depth; });
}

void SceneRenderer::render(int fbW, int fbH) {
  const RenderCamera& c = camera_;
  const glm::vec3 pos = c.position;
  const glm::mat4& viewProj = viewProj_;
  const glm::vec3 camFwd = camFwd_;
  auto& opaque = opaque_;
  auto& blended = blended_;
  auto& casters = casters_;

  // The sun; the list brings a default one from above when the scene has none.
  const RenderEnvironment& env = env_;
  const bool light = hasLight_;
  const glm::vec3 lightDir = env.sunDirection;

  // Shadow map around what the camera looks at, snapped to texels so it does not shimmer.
  glm::mat4 lightViewProj(1);
  const bool shadowOn = shadowsEnabled_ && light && !casters.empty();
  // A scaled view draws into a smaller target and is stretched onto the window.
  const int viewW = std::max(1, int(std::lround(float(fbW) * renderScale_)));
  const int viewH = std::max(1, int(std::lround(float(fbH) * renderScale_)));
  const unsigned target = renderScale_ < 0.999f ? sceneTarget(viewW, viewH) : 0;
  if (shadowOn) {
    const float radius = 30;
    glm::vec3 centre = pos + camFwd * radius * 0.8f;
    glm::vec3 up = std::fabs(lightDir.y) > 0.99f ? glm::vec3(0, 0, 1) : glm::vec3(0, 1, 0);
    glm::mat4 lv = glm::lookAt(glm::vec3(0), lightDir, up);
    glm::vec4 lc4 = lv * glm::vec4(centre, 1);
    const float texel = 2 * radius / kShadowSize;
    lc4.x = std::floor(lc4.x / texel) * texel;
    lc4.y = std::floor(lc4.y / texel) * texel;
    glm::mat4 lp = glm::ortho(lc4.x - radius, lc4.x + radius, lc4.y - radius, lc4.y + radius, -lc4.z - 150,
                              -lc4.z + 150);
    lightViewProj = lp * lv;

    glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo_);
    glViewport(0, 0, kShadowSize, kShadowSize);
    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_TRUE);
    glDisable(GL_CULL_FACE);  // planes and open shapes cast from both sides
    glDisable(GL_BLEND);
    glClear(GL_DEPTH_BUFFER_BIT);
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(1.5f, 2.0f);
    glUseProgram(depthProg_);
    glUniformMatrix4fv(depthViewProj_, 1, GL_FALSE, glm::value_ptr(lightViewProj));
    drawItems(casters, true);
    glDisable(GL_POLYGON_OFFSET_FILL);
  }
  glBindFramebuffer(GL_FRAMEBUFFER, target);
  if (target)
    glViewport(0, 0, viewW, viewH);
  else
    glViewport(0, 0, fbW, fbH);
  glDepthMask(GL_TRUE);
  glClearColor(env.skyHorizon.r, env.skyHorizon.g, env.skyHorizon.b, 1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

  const glm::vec3 horizon = rgb(env.skyHorizon), zenith = rgb(env.skyZenith), ground = rgb(env.skyGround);
  if (!items_.empty()) {
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glUseProgram(litProg_);
    glUniformMatrix4fv(lit_.viewProj, 1, GL_FALSE, glm::value_ptr(viewProj));
    glUniformMatrix4fv(lit_.lightViewProj, 1, GL_FALSE, glm::value_ptr(lightViewProj));
    glUniform1i(lit_.tex, 0);
    glUniform1i(lit_.shadow, 1);
    glUniform1i(lit_.normalTex, 2);
    glUniform1i(lit_.shadowOn, shadowOn ? 1 : 0);
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, shadowTex_);
    glActiveTexture(GL_TEXTURE0);
    const glm::vec3 lcol = rgb(env.sunColor) * env.sunIntensity;
    glUniform3fv(lit_.lightDir, 1, glm::value_ptr(lightDir));
    glUniform3fv(lit_.lightColor, 1, glm::value_ptr(lcol));
    glUniform3fv(lit_.skyColor, 1, glm::value_ptr(zenith));
    // Shade from below: the old flat grey without an environment, else its sky's ground.
    const glm::vec3 below = env.sunDisc ? glm::mix(ground, horizon, 0.3f) : glm::vec3(0.55f);
    glUniform3fv(lit_.groundColor, 1, glm::value_ptr(below));
    glUniform1f(lit_.ambient, env.ambient);
    glUniform3fv(lit_.camPos, 1, glm::value_ptr(pos));
    glUniform3fv(lit_.fogColor, 1, glm::value_ptr(rgb(env.fogColor)));
    glUniform1f(lit_.fogDensity, env.fogDensity);
    glUniform1f(lit_.fogStart, env.fogStart);
    const int points = std::clamp(env.pointLightCount, 0, RenderEnvironment::kMaxPointLights);
    float pointPos[4 * RenderEnvironment::kMaxPointLights],
        pointColor[3 * RenderEnvironment::kMaxPointLights];
    for (int i = 0; i < points; ++i) {
      const RenderPointLight& p = env.pointLights[i];
      pointPos[4 * i] = p.position.x, pointPos[4 * i + 1] = p.position.y, pointPos[4 * i + 2] = p.position.z;
      pointPos[4 * i + 3] = std::max(p.range, 0.01f);
      for (int k = 0; k < 3; ++k) pointColor[3 * i + k] = (&p.color.r)[k] * p.intensity;
    }
    glUniform1i(lit_.pointCount, points);
    if (points > 0) {
      glUniform4fv(lit_.pointPos, points, pointPos);
      glUniform3fv(lit_.pointColor, points, pointColor);
    }
    drawItems(opaque, false);
  }
  // Sky after the opaque meshes, behind them (fewer pixels shaded).
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  glDepthMask(GL_FALSE);
  glDisable(GL_CULL_FACE);
  glDisable(GL_BLEND);
  glUseProgram(skyProg_);
  glm::mat4 inv = glm::inverse(viewProj);
  glUniformMatrix4fv(skyInvViewProj_, 1, GL_FALSE, glm::value_ptr(inv));
  glUniform3fv(skyCamPos_, 1, glm::value_ptr(pos));
  glUniform3fv(skyHorizon_, 1, glm::value_ptr(horizon));
  glUniform3fv(skyZenith_, 1, glm::value_ptr(zenith));
  glUniform3fv(skyGround_, 1, glm::value_ptr(ground));
  const glm::vec3 toSun = -lightDir;
  const glm::vec3 sunGlow = env.sunDisc ? rgb(env.sunColor) * std::min(env.sunIntensity, 1.5f) : glm::vec3(0);
  glUniform3fv(skySunDir_, 1, glm::value_ptr(toSun));
  glUniform3fv(skySunColor_, 1, glm::value_ptr(sunGlow));
  glUniform1f(skyClouds_, env.cloudCover);
  glBindVertexArray(emptyVao_);
  glDrawArrays(GL_TRIANGLES, 0, 3);

  glDepthMask(GL_TRUE);
  glDepthFunc(GL_LESS);
  if (!items_.empty()) {
    glUseProgram(litProg_);
    glEnable(GL_CULL_FACE);
    if (!blended.empty()) {
      glEnable(GL_BLEND);
      glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
      glDepthMask(GL_FALSE);
      drawItems(blended, false);
      glDepthMask(GL_TRUE);
      glDisable(GL_BLEND);
    }
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, 0);
    glActiveTexture(GL_TEXTURE2);
    glBindTexture(GL_TEXTURE_2D, 0);
    glActiveTexture(GL_TEXTURE0);
  }
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glFrontFace(GL_CCW);
  glUseProgram(0);
  if (target) {
    glBindFramebuffer(GL_READ_FRAMEBUFFER, target);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    glBlitFramebuffer(0, 0, viewW, viewH, 0, 0, fbW, fbH, GL_COLOR_BUFFER_BIT, GL_LINEAR);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, fbW, fbH);
  }
}

}  // namespace tz::desktop
