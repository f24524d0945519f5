#pragma once
// A hash of the numbers that decide a run: the random source's draws for a few seeds and
// the game's own maths over sweeps of inputs. Two builds that print the same hashes play
// the same game from the same seed. Shared by the standalone checker (built natively and
// for the browser, then compared) and the unit test that pins the values.
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "engine/math.h"
#include "engine/portable_math.h"
#include "platform/random.h"

namespace tz::fingerprint {

struct Hash {
  uint64_t h = 1469598103934665603ull;
  void bytes(const void* p, size_t n) {
    auto* b = static_cast<const unsigned char*>(p);
    for (size_t i = 0; i < n; ++i) h = (h ^ b[i]) * 1099511628211ull;
  }
  void add(uint32_t v) { bytes(&v, sizeof v); }
  void add(int32_t v) { bytes(&v, sizeof v); }
  void add(float v) { bytes(&v, sizeof v); }
  void add(double v) { bytes(&v, sizeof v); }
  void add(vec3 v) { add(v.x), add(v.y), add(v.z); }
  void add(quat q) { add(q.x), add(q.y), add(q.z), add(q.w); }
};

// n evenly spaced floats over [lo, hi], each made exactly the same way everywhere.
inline std::vector<float> sweep(float lo, float hi, int n) {
  std::vector<float> v;
  v.reserve(n + 8);
  for (int i = 0; i < n; ++i)
    v.push_back(lo + (hi - lo) * (static_cast<float>(i) / static_cast<float>(n - 1)));
  return v;
}

inline std::vector<float> withEdges(std::vector<float> v) {
  constexpr float kInf = std::numeric_limits<float>::infinity();
  for (float e :
       {0.0f, -0.0f, 1e-30f, -1e-30f, 1e30f, -1e30f, kInf, -kInf, std::numeric_limits<float>::quiet_NaN()})
    v.push_back(e);
  return v;
}

// Each NaN the same: the sign and payload of a NaN is not something a build must agree on.
inline float canon(float x) { return x != x ? std::numeric_limits<float>::quiet_NaN() : x; }
inline double canon(double x) { return x != x ? std::numeric_limits<double>::quiet_NaN() : x; }

inline std::vector<std::pair<std::string, uint64_t>> compute() {
  std::vector<std::pair<std::string, uint64_t>> out;
  auto section = [&](const std::string& name, auto body) {
    Hash h;
    body(h);
    out.emplace_back(name, h.h);
  };

  section("random", [](Hash& h) {
    for (uint64_t seed : {0ull, 1ull, 2ull, 42ull, 20240611ull, 0x8000000000000000ull}) {
      Random r(seed);
      for (int i = 0; i < 1000; ++i) h.add(r.next());
      for (int i = 0; i < 1000; ++i) h.add(int32_t{r.range(-7, 1000003)});
      for (int i = 0; i < 1000; ++i) h.add(int32_t{r.range(0, 10)});
      for (int i = 0; i < 1000; ++i) h.add(r.rangef(-2.5f, 7.0f));
    }
  });

  const auto wide = withEdges(sweep(-1000, 1000, 200001));
  const auto near = sweep(-7, 7, 100001);
  section("sin", [&](Hash& h) {
    for (auto* xs : {&wide, &near})
      for (float x : *xs) h.add(canon(pmath::sin(x)));
  });
  section("cos", [&](Hash& h) {
    for (auto* xs : {&wide, &near})
      for (float x : *xs) h.add(canon(pmath::cos(x)));
  });
  section("tan", [&](Hash& h) {
    for (auto* xs : {&wide, &near})
      for (float x : *xs) h.add(canon(pmath::tan(x)));
  });
  section("atan2", [&](Hash& h) {
    const auto g = withEdges(sweep(-50, 50, 401));
    for (float y : g)
      for (float x : g) h.add(canon(pmath::atan2(y, x)));
  });
  section("asin acos", [&](Hash& h) {
    for (float x : withEdges(sweep(-1.001f, 1.001f, 200001)))
      h.add(canon(pmath::asin(x))), h.add(canon(pmath::acos(x)));
  });
  section("exp log", [&](Hash& h) {
    for (float x : withEdges(sweep(-110, 110, 200001))) h.add(canon(pmath::exp(x)));
    for (float x : withEdges(sweep(0, 1e6f, 200001))) h.add(canon(pmath::log(x)));
  });
  section("pow hypot", [&](Hash& h) {
    const auto b = withEdges(sweep(-4, 4, 301)), e = withEdges(sweep(-60, 60, 301));
    for (float x : b)
      for (float y : e) h.add(canon(pmath::pow(x, y))), h.add(canon(pmath::hypot(x, y)));
    for (double dt : {1.0 / 30, 1.0 / 60, 0.02, 0.001})
      for (float drag : sweep(0, 20, 101)) h.add(canon(pmath::pow(1.0 + drag * dt, -1.0 / dt)));
  });
  section("rotations", [&](Hash& h) {
    const auto a = sweep(-400, 400, 61);
    for (float x : a)
      for (float y : a)
        for (float z : a) {
          const quat q = quatFromEuler({x, y, z});
          h.add(q), h.add(eulerFromQuat(q)), h.add(quatAngle(q));
          const vec3 d = q * kForward;
          h.add(lookRotation(d)),
              h.add(slerp(q, angleAxis(glm::radians(z), glm::normalize(vec3(x, 1, y))), 0.3f));
        }
  });
  return out;
}

}  // namespace tz::fingerprint
