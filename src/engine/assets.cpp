/*
 * Checks asset paths and hands out one cached object per path, made on first request without
 * asking whether the file exists.
 */
#include "engine/assets.h"

#include <system_error>

#include "platform/render_list.h"

namespace tz {

bool Assets::exists(const std::string& rel) const {
  // Any ".." is refused, even inside a name such as "a..b".
  if (rel.empty() || rel.find("..") != std::string::npos || rel.front() == '/') return false;
  // With an error code, a failed file query returns false and does not throw.
  std::error_code ec;
  return std::filesystem::is_regular_file(file(rel), ec);
}

bool Assets::meshExists(const std::string& name) const {
  if (isPrimitiveMesh(name)) return true;
  auto ext = std::filesystem::path(name).extension();
  return (ext == ".gltf" || ext == ".glb") && exists(name);
}

const AudioClip* Assets::clip(const std::string& rel) {
  auto& slot = clips_[rel];
  if (!slot) slot = std::make_unique<AudioClip>(rel);
  return slot.get();
}

const Texture* Assets::texture(const std::string& rel) {
  auto& slot = textures_[rel];
  if (!slot) slot = std::make_unique<Texture>(rel);
  return slot.get();
}

}  // namespace tz
