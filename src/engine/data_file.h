#pragma once
// Reading the game's JSON data files (scenes, settings, the build list) within fixed
// limits, and the one error they all report.
#include <cstddef>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <string_view>

namespace tz {

// A bad scene, settings or script file. The message is one line, "FILE: PLACE: WHAT"
// (docs/scene-format.md, "Errors"); the program stops with exit 2.
class SceneError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A file is refused before parsing when it is larger or nests deeper than this, so
// no file can exhaust memory or the stack of the parser or of anything walking the tree.
inline constexpr std::size_t kMaxDataFileBytes = 8u << 20;
inline constexpr int kMaxJsonDepth = 256;

// The line where the text's bracket depth first goes past maxDepth, 0 when it never does;
// checked before parsing, since the parser would build a tree of any depth.
int jsonTooDeepAt(std::string_view text, int maxDepth);

// Reads and parses a JSON data file; throws SceneError naming the file. A key given twice
// in one object is an error naming the file, the place and the key.
nlohmann::json readDataFile(const std::filesystem::path& file);
// The same for text already in memory; `label` names its source in messages.
nlohmann::json parseDataText(std::string_view text, const std::string& label);

// The PLACE of a message: `object "A/B": component "C", field "f"`, empty parts left out.
std::string dataPlace(std::string_view object, std::string_view component = {}, std::string_view field = {});

}  // namespace tz
