#pragma once
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "platform/asset_file.h"
#include "platform/asset_handles.h"

namespace tz {

// Asset root and the run's clip and texture objects (one per path, kept for the run).
class Assets {
 public:
  explicit Assets(std::filesystem::path root) : root_(std::move(root)) {}
  const std::filesystem::path& root() const { return root_; }
  std::filesystem::path file(const std::string& rel) const { return assetFile(root_, rel); }
  bool exists(const std::string& rel) const;
  // A primitive, or a model file (.gltf, .glb) under the root.
  bool meshExists(const std::string& name) const;
  const AudioClip* clip(const std::string& rel);
  const Texture* texture(const std::string& rel);

 private:
  std::filesystem::path root_;
  std::map<std::string, std::unique_ptr<AudioClip>> clips_;
  std::map<std::string, std::unique_ptr<Texture>> textures_;
};

}  // namespace tz
