#pragma once
// A model read once at build time and kept as its loaded arrays ("NAME.glb.baked" beside the
// file), so that a level's first load copies arrays instead of parsing glTF and decoding
// images. A baked file is used only for the exact .glb bytes it was made from.
#include <string>
#include <string_view>

#include "platform/model.h"

namespace tz {

// The baked form of a model loaded from `source` (the .glb file's bytes).
std::string bakeModel(const Model& m, std::string_view source);
// Reads a baked form into out (all but its file name) when it was made from these source bytes by this
// build's format and is whole; false otherwise (the caller then reads the source).
bool readBakedModel(std::string_view baked, std::string_view source, Model& out);
// Where the baked form of a model file lives.
inline std::string bakedModelPath(const std::string& file) { return file + ".baked"; }

}  // namespace tz
