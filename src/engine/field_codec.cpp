/*
 * Validation and hex parsing behind the JSON field codecs. The expect functions and the codecs'
 * check() return an error text, empty when the value is good, so a caller can pass the first
 * failure straight up. Colours go through parseHex twice, once in check() to judge the text and
 * again in read() to store it.
 */
#include "engine/field_codec.h"

#include <cfloat>
#include <cmath>

#include "platform/render_list.h"

namespace tz {

std::string RefResolver::checkMesh(const std::string& name) {
  return isPrimitiveMesh(name) ? "" : "unknown mesh \"" + name + "\" (not a primitive)";
}

std::string checkMeshName(const nlohmann::json& j, RefResolver& r) {
  return j.is_string() ? r.checkMesh(j.get_ref<const std::string&>()) : "expected a mesh name";
}

std::string expectNumber(const nlohmann::json& j) {
  if (!j.is_number()) return "expected a number";
  // Judged as a double, before narrowing to float can overflow: 1e39 is finite here but above
  // FLT_MAX.
  double d = j.get<double>();
  if (!std::isfinite(d) || std::fabs(d) > FLT_MAX) return j.dump() + " is out of range for a number";
  return "";
}

// The unsigned branch compares with hi alone, so it counts on lo being zero or less and hi not
// being negative, as with a type's own limits. For an int, 3000000000 is refused because it
// exceeds 2147483647.
std::string expectInteger(const nlohmann::json& j, long long lo, long long hi) {
  if (!j.is_number_integer()) return "expected an integer";
  // A large unsigned value does not fit long long either; compare it unsigned.
  bool fits = j.is_number_unsigned() ? j.get<unsigned long long>() <= static_cast<unsigned long long>(hi)
                                     : j.get<long long>() >= lo && j.get<long long>() <= hi;
  if (fits) return "";
  return j.dump() + " is outside " + std::to_string(lo) + ".." + std::to_string(hi);
}

std::string expectVec(const nlohmann::json& j, size_t n) {
  if (!j.is_array() || j.size() != n) return "expected an array of " + std::to_string(n) + " numbers";
  for (auto& e : j)
    if (auto err = expectNumber(e); !err.empty()) return err;
  return "";
}

static int hexDigit(char ch) {
  if (ch >= '0' && ch <= '9') return ch - '0';
  if (ch >= 'a' && ch <= 'f') return ch - 'a' + 10;
  if (ch >= 'A' && ch <= 'F') return ch - 'A' + 10;
  return -1;
}

// Writes c only on success. "#ff8800" gives 255, 136 and 0, and the preset 255 leaves alpha at
// 1.0.
static bool parseHex(const std::string& s, Color& c) {
  if ((s.size() != 7 && s.size() != 9) || s[0] != '#') return false;
  int v[4] = {0, 0, 0, 255};
  for (size_t i = 0; i < (s.size() - 1) / 2; ++i) {
    int hi = hexDigit(s[1 + 2 * i]), lo = hexDigit(s[2 + 2 * i]);
    if (hi < 0 || lo < 0) return false;
    v[i] = hi * 16 + lo;
  }
  c = {v[0] / 255.0f, v[1] / 255.0f, v[2] / 255.0f, v[3] / 255.0f};
  return true;
}

std::string FieldCodec<Color>::check(const nlohmann::json& j, RefResolver&) {
  Color c;
  if (j.is_string())
    return parseHex(j.get_ref<const std::string&>(), c) ? "" : "expected a colour like \"#ff8800\"";
  if (j.is_array() && (j.size() == 3 || j.size() == 4)) {
    for (auto& e : j)
      if (!expectNumber(e).empty()) return "expected 3 or 4 numbers";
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
