#pragma once
#include <string>

namespace tz {

// An audio clip named by its asset path ("sounds/click.wav"). The audio backend loads
// the samples on first play; identity is the path.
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

}  // namespace tz
