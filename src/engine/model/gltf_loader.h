#pragma once
#include <stdexcept>
#include <string>

#include "engine/math.h"
#include "platform/model.h"

namespace tz {

// A glTF file that cannot be used; the message names the file and the reason.
class ModelError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Reads a .gltf (with its buffers and images) or a .glb: meshes, PBR metallic-roughness
// materials, the node hierarchy, skins and animation clips (translation, rotation, scale;
// linear and step). Throws ModelError for a missing, malformed or inconsistent file.
Model loadGltf(const std::string& path);
// A quick look for the scene check at start-up: the file is there and its container is
// whole (a .glb's header and first chunk agree with the file, a .gltf is one JSON object
// from its first character to its last). Returns "FILE: reason" when not, else empty;
// loadGltf finds the rest.
std::string checkGltfContainer(const std::string& path);

}  // namespace tz
