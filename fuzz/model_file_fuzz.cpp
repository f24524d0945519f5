// Arbitrary bytes as a model: a .glb when they start with its magic, else a .gltf.
// Each input is read in full (buffers, images, nodes, skins, clips) and ends in a model
// or one ModelError; a crash, a leak or a runaway allocation is a finding.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "engine/model/gltf_loader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const bool binary = bytes.substr(0, 4) == "glTF";
  try {
    // No folder beside it: a file the model refers to is simply missing.
    tz::loadGltfBytes(bytes, binary, binary ? "fuzz.glb" : "fuzz.gltf", "/nonexistent-tz-fuzz");
  } catch (const tz::ModelError&) {
  }
  return 0;
}
