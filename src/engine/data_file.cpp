#include "engine/data_file.h"

#include "engine/bounded_file.h"

namespace tz {

int jsonTooDeepAt(std::string_view t, int maxDepth) {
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
      if (++depth > maxDepth) return line;
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return 0;
}

nlohmann::json parseDataText(std::string_view text, const std::string& label) {
  if (text.size() > kMaxDataFileBytes)
    throw SceneError(label + ": larger than " + std::to_string(kMaxDataFileBytes) + " bytes");
  if (int line = jsonTooDeepAt(text, kMaxJsonDepth))
    throw SceneError(label + ":" + std::to_string(line) + ": nests deeper than " +
                     std::to_string(kMaxJsonDepth) + " levels");
  try {
    return nlohmann::json::parse(text);
  } catch (const std::exception& e) {
    throw SceneError(label + ": malformed JSON: " + e.what());
  }
}

nlohmann::json readDataFile(const std::filesystem::path& file) {
  std::string text, error;
  if (!readBoundedFile(file.string(), kMaxDataFileBytes, text, error)) throw SceneError(error);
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
