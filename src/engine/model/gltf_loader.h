#pragma once
#include <stdexcept>
#include <string>
#include <string_view>

#include "engine/math.h"
#include "platform/model.h"

namespace tz {

// A glTF file that cannot be used; the message names the file and the reason.
class ModelError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Limits on what a model file may ask for, checked before anything is allocated
// (docs/art.md, "Model limits"). The file's own cap is low because its JSON tree takes
// many times the file's size; the game's largest model is a quarter of a megabyte.
inline constexpr size_t kMaxModelBytes = size_t(16) << 20;      // the file, and each file it refers to
inline constexpr int kMaxModelJsonDepth = 64;                   // bracket nesting of the JSON
inline constexpr size_t kMaxModelListed = 1 << 16;              // accessors, nodes, meshes, images...
inline constexpr size_t kMaxModelElements = 1 << 20;            // elements of one accessor
inline constexpr size_t kMaxModelValues = size_t(1) << 24;      // numbers read from all accessors
inline constexpr int kMaxModelImageSide = 4096;                 // pixels
inline constexpr size_t kMaxModelPixels = size_t(1) << 25;      // of all images together
inline constexpr int kMaxModelNodeDepth = 128;                  // levels of the node hierarchy
inline constexpr size_t kMaxBakedModelBytes = size_t(1) << 28;  // a baked model (images decoded)

// Reads a .gltf (with its buffers and images) or a .glb: meshes, PBR metallic-roughness
// materials, the node hierarchy, skins and animation clips (translation, rotation, scale;
// linear and step). Throws ModelError for a missing, malformed or inconsistent file. A .glb
// with a baked form beside it made from the same bytes (model_bake.h) is read from that.
Model loadGltf(const std::string& path);
// The same for a file's bytes already in memory; `file` names it in messages, and files
// it refers to are looked for in baseDir.
Model loadGltfBytes(std::string_view bytes, bool binary, const std::string& file, const std::string& baseDir);
// A quick look for the scene check at start-up: the file is there, within the cap, and its
// container is whole (a .glb's header and chunks agree with the file, a .gltf is one JSON
// object from its first character to its last, nested within the limit). Returns "FILE: reason" when not,
// else empty; loadGltf finds the rest.
std::string checkGltfContainer(const std::string& path);

}  // namespace tz
