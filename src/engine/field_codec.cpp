#include "engine/field_codec.h"

#include <cstdio>

namespace tz {

std::string expectNumber(const nlohmann::json& j) { return j.is_number() ? "" : "expected a number"; }

std::string expectVec(const nlohmann::json& j, size_t n) {
  if (!j.is_array() || j.size() != n) return "expected an array of " + std::to_string(n) + " numbers";
  for (auto& e : j)
    if (!e.is_number()) return "expected an array of " + std::to_string(n) + " numbers";
  return "";
}

static bool parseHex(const std::string& s, Color& c) {
  if ((s.size() != 7 && s.size() != 9) || s[0] != '#') return false;
  unsigned v[4] = {0, 0, 0, 255};
  for (size_t i = 0; i < (s.size() - 1) / 2; ++i) {
    unsigned x;
    if (std::sscanf(s.c_str() + 1 + 2 * i, "%2x", &x) != 1) return false;
    v[i] = x;
  }
  for (char ch : s.substr(1))
    if (!std::isxdigit(static_cast<unsigned char>(ch))) return false;
  c = {v[0] / 255.0f, v[1] / 255.0f, v[2] / 255.0f, v[3] / 255.0f};
  return true;
}

std::string FieldCodec<Color>::check(const nlohmann::json& j, RefResolver&) {
  Color c;
  if (j.is_string()) return parseHex(j.get<std::string>(), c) ? "" : "expected a colour like \"#ff8800\"";
  if (j.is_array() && (j.size() == 3 || j.size() == 4)) {
    for (auto& e : j)
      if (!e.is_number()) return "expected 3 or 4 numbers";
    return "";
  }
  return "expected a colour: [r, g, b(, a)] or \"#rrggbb\"";
}

void FieldCodec<Color>::read(const nlohmann::json& j, Color& v, RefResolver&) {
  if (j.is_string()) {
    parseHex(j.get<std::string>(), v);
    return;
  }
  v = {j[0].get<float>(), j[1].get<float>(), j[2].get<float>(), j.size() > 3 ? j[3].get<float>() : 1.0f};
}

}  // namespace tz
