#pragma once
// The start-up check's look at an image or sound asset: its header says something the
// game's loaders can use, and the file is whole. Reads only the file's head and tail.
#include <cstddef>
#include <string>

namespace tz {

inline constexpr std::size_t kMaxAssetBytes = std::size_t(64) << 20;
inline constexpr int kMaxTextureSide = 8192;

// Empty when the file at `path` is a usable .png, .wav or .ogg (other kinds: a regular
// file within kMaxAssetBytes); else the reason, without the path.
std::string checkAssetFile(const std::string& path);

}  // namespace tz
