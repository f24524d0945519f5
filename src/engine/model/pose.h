#pragma once
#include <vector>

#include "engine/math.h"
#include "platform/model.h"

namespace tz {

// The local placement of every node of a model.
struct NodePose {
  vec3 translation{0};
  quat rotation{1, 0, 0, 0};
  vec3 scale{1};
};
using Pose = std::vector<NodePose>;

// The nodes as the file places them.
Pose restPose(const Model& m);
// Sets the channels the clip animates to their value at time (wrapped when loop, else
// held at the ends); other nodes keep what pose has.
void sampleClip(const ModelClip& clip, float time, bool loop, Pose& pose);
// out = a blended towards b by w (0: a, 1: b); rotations take the short way.
void blendPoses(const Pose& a, const Pose& b, float w, Pose& out);
// The nodes with every parent before its children, for nodeMatrices.
std::vector<int> parentsFirst(const Model& m);
// Model-space matrix of every node; order from parentsFirst (made here when not given).
void nodeMatrices(const Model& m, const Pose& pose, std::vector<glm::mat4>& out);
void nodeMatrices(const Model& m, const Pose& pose, const std::vector<int>& order,
                  std::vector<glm::mat4>& out);
// The skinning palette: one matrix per joint of the skin, taking bind-pose vertices to
// their posed place in model space.
void skinPalette(const Model& m, int skin, const std::vector<glm::mat4>& nodes, std::vector<glm::mat4>& out);

}  // namespace tz
