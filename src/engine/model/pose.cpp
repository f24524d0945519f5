#include "engine/model/pose.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>

namespace tz {

Pose restPose(const Model& m) {
  Pose p(m.nodes.size());
  for (size_t i = 0; i < m.nodes.size(); ++i)
    p[i] = {m.nodes[i].translation, m.nodes[i].rotation, m.nodes[i].scale};
  return p;
}

namespace {

glm::vec4 sampleChannel(const ModelChannel& c, float t) {
  const auto& ts = c.times;
  if (t <= ts.front()) return c.values.front();
  if (t >= ts.back()) return c.values.back();
  const size_t k = size_t(std::upper_bound(ts.begin(), ts.end(), t) - ts.begin());  // ts[k-1] <= t < ts[k]
  const glm::vec4 &a = c.values[k - 1], &b = c.values[k];
  if (c.interpolation == Interpolation::Step) return a;
  const float span = ts[k] - ts[k - 1];
  const float w = span > 0 ? (t - ts[k - 1]) / span : 0;
  if (c.path == ChannelPath::Rotation) {
    quat qa(a.w, a.x, a.y, a.z), qb(b.w, b.x, b.y, b.z);
    quat q = slerp(qa, glm::dot(qa, qb) < 0 ? -qb : qb, w);
    return {q.x, q.y, q.z, q.w};
  }
  return a + (b - a) * w;
}

}  // namespace

void sampleClip(const ModelClip& clip, float time, bool loop, Pose& pose) {
  // The second fmod brings negative times into range: -0.5 in a clip of 2 s becomes 1.5.
  if (loop && clip.duration > 0)
    time = std::fmod(std::fmod(time, clip.duration) + clip.duration, clip.duration);
  for (const auto& c : clip.channels) {
    if (c.node < 0 || size_t(c.node) >= pose.size()) continue;
    const glm::vec4 v = sampleChannel(c, time);
    NodePose& n = pose[c.node];
    switch (c.path) {
      case ChannelPath::Translation:
        n.translation = vec3(v);
        break;
      case ChannelPath::Rotation:
        n.rotation = glm::normalize(quat(v.w, v.x, v.y, v.z));
        break;
      case ChannelPath::Scale:
        n.scale = vec3(v);
        break;
    }
  }
}

void blendPoses(const Pose& a, const Pose& b, float w, Pose& out) {
  out.resize(std::min(a.size(), b.size()));
  w = std::clamp(w, 0.0f, 1.0f);
  for (size_t i = 0; i < out.size(); ++i) {
    quat rb = glm::dot(a[i].rotation, b[i].rotation) < 0 ? -b[i].rotation : b[i].rotation;
    out[i] = {glm::mix(a[i].translation, b[i].translation, w), glm::normalize(slerp(a[i].rotation, rb, w)),
              glm::mix(a[i].scale, b[i].scale, w)};
  }
}

// Walks depth first; roots and children are pushed in reverse so that they come out in listed
// order. A node that no root leads to is left out, and nodeMatrices then does not set its matrix.
std::vector<int> parentsFirst(const Model& m) {
  // Whatever order the file lists the nodes in.
  std::vector<int> order, stack(m.roots.rbegin(), m.roots.rend());
  while (!stack.empty()) {
    const int n = stack.back();
    stack.pop_back();
    order.push_back(n);
    for (auto it = m.nodes[n].children.rbegin(); it != m.nodes[n].children.rend(); ++it) stack.push_back(*it);
  }
  return order;
}

void nodeMatrices(const Model& m, const Pose& pose, std::vector<glm::mat4>& out) {
  nodeMatrices(m, pose, parentsFirst(m), out);
}

void nodeMatrices(const Model& m, const Pose& pose, const std::vector<int>& order,
                  std::vector<glm::mat4>& out) {
  out.resize(m.nodes.size());
  for (int n : order) {
    const NodePose& p = pose[n];
    // translate × rotate × scale, without the full matrix products.
    glm::mat4 local = glm::mat4_cast(p.rotation);
    local[0] *= p.scale.x;
    local[1] *= p.scale.y;
    local[2] *= p.scale.z;
    local[3] = glm::vec4(p.translation, 1);
    // Reads the parent's finished matrix from out, which is why order must put it first.
    out[n] = m.nodes[n].parent >= 0 ? out[m.nodes[n].parent] * local : local;
  }
}

// A skin index out of range gives an empty palette.
void skinPalette(const Model& m, int skin, const std::vector<glm::mat4>& nodes, std::vector<glm::mat4>& out) {
  out.clear();
  if (skin < 0 || size_t(skin) >= m.skins.size()) return;
  const ModelSkin& s = m.skins[skin];
  out.resize(s.joints.size());
  for (size_t j = 0; j < s.joints.size(); ++j) out[j] = nodes[s.joints[j]] * s.inverseBind[j];
}

}  // namespace tz
