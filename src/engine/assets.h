#pragma once
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>

namespace tz {

// An audio clip named by its asset path ("sounds/click.wav"). The desktop audio
// backend loads the samples on first play; identity is the path.
class AudioClip {
 public:
  explicit AudioClip(std::string path) : path_(std::move(path)) {}
  const std::string& path() const { return path_; }
  mutable void* backendData = nullptr;  // owned by the audio backend

 private:
  std::string path_;
};

// A texture named by its asset path ("textures/skin03.png").
class Texture {
 public:
  explicit Texture(std::string path) : path_(std::move(path)) {}
  const std::string& path() const { return path_; }
  mutable unsigned backendId = 0;  // owned by the renderer

 private:
  std::string path_;
};

// The meshes every renderer knows without a model file.
bool isPrimitiveMesh(std::string_view name);

// Asset root and the run's clip and texture objects (one per path, kept for the run).
class Assets {
 public:
  explicit Assets(std::filesystem::path root) : root_(std::move(root)) {}
  const std::filesystem::path& root() const { return root_; }
  std::filesystem::path file(const std::string& rel) const { return root_ / rel; }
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
