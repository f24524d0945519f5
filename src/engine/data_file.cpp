#include "engine/data_file.h"

#include <fstream>

namespace tz {

namespace {

// Bracket depth of the text, with the line where it first goes past the limit; the
// parser would otherwise build (and later free) a tree of any depth.
void checkDepth(std::string_view t, const std::string& label) {
  int depth = 0, line = 1;
  bool inString = false;
  for (std::size_t i = 0; i < t.size(); ++i) {
    char c = t[i];
    if (c == '\n') ++line;
    if (inString) {
      if (c == '\\')
        ++i;
      else if (c == '"')
        inString = false;
    } else if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      if (++depth > kMaxJsonDepth)
        throw SceneError(label + ":" + std::to_string(line) + ": nests deeper than " +
                         std::to_string(kMaxJsonDepth) + " levels");
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
}

}  // namespace

nlohmann::json parseDataText(std::string_view text, const std::string& label) {
  if (text.size() > kMaxDataFileBytes)
    throw SceneError(label + ": larger than " + std::to_string(kMaxDataFileBytes) + " bytes");
  checkDepth(text, label);
  try {
    return nlohmann::json::parse(text);
  } catch (const std::exception& e) {
    throw SceneError(label + ": malformed JSON: " + e.what());
  }
}

nlohmann::json readDataFile(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::error_code ec;
  if (!in || std::filesystem::is_directory(file, ec))
    throw SceneError(file.string() + ": cannot read the file");
  // Read at most one chunk past the cap: a device or a growing file stops there too.
  std::string text;
  char buf[1 << 16];
  while (text.size() <= kMaxDataFileBytes && in.read(buf, sizeof buf).gcount() > 0)
    text.append(buf, static_cast<std::size_t>(in.gcount()));
  return parseDataText(text, file.string());
}

std::string dataPlace(std::string_view object, std::string_view component, std::string_view field) {
  std::string out;
  auto part = [&](const char* kind, std::string_view v, const char* sep) {
    if (v.empty()) return;
    if (!out.empty()) out += sep;
    out += kind;
    out += " \"";
    out += v;
    out += '"';
  };
  part("object", object, "");
  part("component", component, ": ");
  part("field", field, ", ");
  return out;
}

}  // namespace tz
