#pragma once
#include <filesystem>
#include <string>

namespace tz {

// The file that holds the asset `rel` under `root`. A pack may carry a sound in a smaller
// form: a "x.wav" that is not there is read from "x.ogg" beside it (the web pack keeps its
// sounds as Ogg, while scenes and code go on naming the WAV).
inline std::filesystem::path assetFile(const std::filesystem::path& root, const std::string& rel) {
  std::filesystem::path f = root / rel;
  if (!rel.ends_with(".wav")) return f;
  std::error_code ec;
  if (std::filesystem::exists(f, ec)) return f;
  auto ogg = f;
  ogg.replace_extension(".ogg");
  return std::filesystem::exists(ogg, ec) ? ogg : f;
}

}  // namespace tz
