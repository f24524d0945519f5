#include <cmath>

#include "engine/physics/physics.h"
#include "engine/portable_math.h"
#include "engine/registry.h"
#include "engine/render.h"

namespace tz {

static Registrar<BoxCollider> boxReg("BoxCollider");
static Registrar<SphereCollider> sphereReg("SphereCollider");
static Registrar<CapsuleCollider> capsuleReg("CapsuleCollider");
static Registrar<MeshCollider> meshReg("MeshCollider");
static Registrar<Rigidbody> rigidbodyReg("Rigidbody");

namespace {

// Keeps each triangle wound so that (b - a) × (c - a) points away from the solid,
// which is what the navmesh builder reads as "up" for floors.
void pushOutward(std::vector<vec3>& out, vec3 a, vec3 b, vec3 c, vec3 outward) {
  vec3 n = glm::cross(b - a, c - a);
  // The squared cross product is compared, so this drops triangles whose doubled area is under
  // 1e-6, such as the faces of a box with a zero size.
  if (glm::dot(n, n) < 1e-12f) return;
  if (glm::dot(n, outward) < 0) std::swap(b, c);
  out.insert(out.end(), {a, b, c});
}

// Surface of revolution about y; profile points (radius, y) from bottom to top.
void lathe(const std::vector<vec2>& profile, std::vector<vec3>& out, int segments = 12) {
  auto at = [](vec2 p, float t) { return vec3(p.x * pmath::cos(t), p.y, p.x * pmath::sin(t)); };
  const float step = 2 * float(M_PI) / float(segments);
  for (size_t i = 0; i + 1 < profile.size(); ++i) {
    for (int s = 0; s < segments; ++s) {
      float t0 = step * float(s), t1 = step * float(s + 1);
      vec3 a = at(profile[i], t0), b = at(profile[i], t1), c = at(profile[i + 1], t1),
           d = at(profile[i + 1], t0);
      // (a, c, b) and (a, d, c) face outward for a profile that runs upward.
      vec3 n1 = glm::cross(c - a, b - a), n2 = glm::cross(d - a, c - a);
      if (glm::dot(n1, n1) > 1e-12f) out.insert(out.end(), {a, c, b});
      if (glm::dot(n2, n2) > 1e-12f) out.insert(out.end(), {a, d, c});
    }
  }
}

void capsuleProfile(float r, float height, std::vector<vec2>& p) {
  float half = std::max(height * 0.5f - r, 0.0f);
  const int rings = 4;
  for (int i = 0; i <= rings; ++i) {
    float a = float(M_PI) * 0.5f * float(i) / rings;  // bottom pole to equator
    p.push_back({r * pmath::sin(a), -half - r * pmath::cos(a)});
  }
  for (int i = 0; i <= rings; ++i) {
    float a = float(M_PI) * 0.5f * float(i) / rings;  // equator to top pole
    p.push_back({r * pmath::cos(a), half + r * pmath::sin(a)});
  }
}

}  // namespace

void boxTriangles(vec3 c, vec3 size, std::vector<vec3>& out) {
  vec3 h = size * 0.5f;
  for (int axis = 0; axis < 3; ++axis) {
    for (float sign : {-1.0f, 1.0f}) {
      vec3 n(0);
      n[axis] = sign;
      int u = (axis + 1) % 3, v = (axis + 2) % 3;
      vec3 corner[4];
      // The corners run round the face in order, so the diagonal from 0 to 2 splits it into two
      // triangles.
      const float su[4] = {-1, 1, 1, -1}, sv[4] = {-1, -1, 1, 1};
      for (int k = 0; k < 4; ++k) {
        vec3 p(0);
        p[axis] = sign * h[axis];
        p[u] = su[k] * h[u];
        p[v] = sv[k] * h[v];
        corner[k] = c + p;
      }
      pushOutward(out, corner[0], corner[1], corner[2], n);
      pushOutward(out, corner[0], corner[2], corner[3], n);
    }
  }
}

void primitiveTriangles(const std::string& mesh, std::vector<vec3>& out) {
  if (mesh == "box") {
    boxTriangles(vec3(0), vec3(1), out);
  } else if (mesh == "plane") {
    pushOutward(out, {-5, 0, -5}, {-5, 0, 5}, {5, 0, 5}, kUp);
    pushOutward(out, {-5, 0, -5}, {5, 0, 5}, {5, 0, -5}, kUp);
  } else if (mesh == "sphere" || mesh == "capsule") {
    std::vector<vec2> p;
    capsuleProfile(0.5f, mesh == "sphere" ? 1.0f : 2.0f, p);
    lathe(p, out);
  } else if (mesh == "cylinder") {
    // The radius 0 points at both ends close the cylinder with flat caps.
    lathe({{0, -1}, {0.5f, -1}, {0.5f, 1}, {0, 1}}, out);
  }
}

ColliderShape BoxCollider::shape() const { return {ColliderShape::Box, size, center, isTrigger, enabled, 0}; }
void BoxCollider::localTriangles(std::vector<vec3>& out) const { boxTriangles(vec3(0), size, out); }

ColliderShape SphereCollider::shape() const {
  return {ColliderShape::Sphere, vec3(radius, 0, 0), center, isTrigger, enabled, 0};
}
void SphereCollider::localTriangles(std::vector<vec3>& out) const {
  std::vector<vec2> p;
  capsuleProfile(radius, 2 * radius, p);
  lathe(p, out);
}

ColliderShape CapsuleCollider::shape() const {
  // primitiveShape reads dims the same way, radius in x and height in y, so the two must change
  // together.
  return {ColliderShape::Capsule, vec3(radius, height, 0), center, isTrigger, enabled, 0};
}
void CapsuleCollider::localTriangles(std::vector<vec3>& out) const {
  std::vector<vec2> p;
  capsuleProfile(radius, std::max(height, 2 * radius), p);
  lathe(p, out);
}

void MeshCollider::setTriangles(std::vector<vec3> tris) {
  explicit_ = std::move(tris);
  // The new version makes shape() differ from the applied record, and the next sync rebuilds the
  // body.
  ++version_;
}

ColliderShape MeshCollider::shape() const {
  // The box lists count in the version so that a scene edit rebuilds the mesh.
  uint32_t v = version_ * 7919u + uint32_t(boxCenters.size()) * 31u + uint32_t(boxSizes.size());
  return {ColliderShape::Mesh, vec3(0), center, isTrigger, enabled, v};
}

void MeshCollider::localTriangles(std::vector<vec3>& out) const {
  // Explicit triangles win over the box list, and the box list over the renderer's mesh. With none
  // of them nothing is added.
  if (!explicit_.empty()) {
    out.insert(out.end(), explicit_.begin(), explicit_.end());
    return;
  }
  if (!boxSizes.empty()) {
    for (size_t i = 0; i < boxSizes.size(); ++i)
      boxTriangles(i < boxCenters.size() ? boxCenters[i] : vec3(0), boxSizes[i], out);
    return;
  }
  if (auto* r = gameObject().getComponent<MeshRenderer>()) primitiveTriangles(r->mesh, out);
}

}  // namespace tz
