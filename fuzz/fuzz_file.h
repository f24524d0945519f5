#pragma once
// The file-reading entry points are what a player's or a modder's file meets, so the
// targets go through them: each input is written to a scratch file of this process.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

namespace tz::fuzz {

// Removed when the process ends normally; tools/ci/fuzz.sh also clears it after a finding.
class ScratchDir {
 public:
  ScratchDir() {
    // In memory where there is a tmpfs: on a disk the writes cost twenty times the run.
    std::error_code ec;
    auto base = std::filesystem::is_directory("/dev/shm", ec) ? std::filesystem::path("/dev/shm")
                                                              : std::filesystem::temp_directory_path();
    path = base / ("tz-fuzz-" + std::to_string(::getpid()));
    std::filesystem::create_directories(path);
  }
  ~ScratchDir() {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
  std::filesystem::path path;
};

inline std::filesystem::path scratchFile(const std::string& name) {
  static const ScratchDir dir;
  return dir.path / name;
}

inline std::filesystem::path writeScratch(const std::string& name, const uint8_t* data, size_t size) {
  auto p = scratchFile(name);
  std::ofstream(p, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(data), size);
  return p;
}

}  // namespace tz::fuzz
