#include "engine/field_codec.h"

#include <cfloat>
#include <cmath>
#include <nlohmann/json.hpp>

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

namespace json_access {
bool isNull(const nlohmann::json& j) { return j.is_null(); }
bool isText(const nlohmann::json& j) { return j.is_string(); }
bool isArray(const nlohmann::json& j) { return j.is_array(); }
size_t size(const nlohmann::json& j) { return j.size(); }
const nlohmann::json& at(const nlohmann::json& j, size_t i) { return j[i]; }
std::string text(const nlohmann::json& j) { return j.get<std::string>(); }
long long integer(const nlohmann::json& j) { return j.get<long long>(); }
}  // namespace json_access

std::string FieldCodec<int>::check(const nlohmann::json& j, RefResolver&) { return expectInteger<int>(j); }

void FieldCodec<int>::read(const nlohmann::json& j, int& v, RefResolver&) { v = j.get<int>(); }

std::string FieldCodec<float>::check(const nlohmann::json& j, RefResolver&) { return expectNumber(j); }

void FieldCodec<float>::read(const nlohmann::json& j, float& v, RefResolver&) { v = j.get<float>(); }

std::string FieldCodec<bool>::check(const nlohmann::json& j, RefResolver&) {
  return j.is_boolean() ? "" : "expected true or false";
}

void FieldCodec<bool>::read(const nlohmann::json& j, bool& v, RefResolver&) { v = j.get<bool>(); }

std::string FieldCodec<std::string>::check(const nlohmann::json& j, RefResolver&) {
  return j.is_string() ? "" : "expected a text";
}

void FieldCodec<std::string>::read(const nlohmann::json& j, std::string& v, RefResolver&) {
  v = j.get<std::string>();
}

std::string FieldCodec<vec3>::check(const nlohmann::json& j, RefResolver&) { return expectVec(j, 3); }

void FieldCodec<vec3>::read(const nlohmann::json& j, vec3& v, RefResolver&) {
  v = vec3(j[0].get<float>(), j[1].get<float>(), j[2].get<float>());
}

std::string FieldCodec<vec2>::check(const nlohmann::json& j, RefResolver&) { return expectVec(j, 2); }

void FieldCodec<vec2>::read(const nlohmann::json& j, vec2& v, RefResolver&) {
  v = vec2(j[0].get<float>(), j[1].get<float>());
}

std::string FieldCodec<GameObject*>::check(const nlohmann::json& j, RefResolver& r) {
  if (j.is_null()) return "";
  if (!j.is_string()) return "expected an object path";
  return r.checkObject(j.get<std::string>());
}

void FieldCodec<GameObject*>::read(const nlohmann::json& j, GameObject*& v, RefResolver& r) {
  v = j.is_null() ? nullptr : r.object(j.get<std::string>());
}

std::string FieldCodec<const AudioClip*>::check(const nlohmann::json& j, RefResolver& r) {
  if (j.is_null()) return "";
  if (!j.is_string()) return "expected a clip path";
  return r.checkClip(j.get<std::string>());
}

void FieldCodec<const AudioClip*>::read(const nlohmann::json& j, const AudioClip*& v, RefResolver& r) {
  v = j.is_null() ? nullptr : r.clip(j.get<std::string>());
}

std::string FieldCodec<const Texture*>::check(const nlohmann::json& j, RefResolver& r) {
  if (j.is_null()) return "";
  if (!j.is_string()) return "expected a texture path";
  return r.checkTexture(j.get<std::string>());
}

void FieldCodec<const Texture*>::read(const nlohmann::json& j, const Texture*& v, RefResolver& r) {
  v = j.is_null() ? nullptr : r.texture(j.get<std::string>());
}

std::string FieldCodec<Material*>::check(const nlohmann::json& j, RefResolver& r) {
  if (j.is_null()) return "";
  if (!j.is_string()) return "expected a material name";
  return r.checkMaterial(j.get<std::string>());
}

void FieldCodec<Material*>::read(const nlohmann::json& j, Material*& v, RefResolver& r) {
  v = j.is_null() ? nullptr : r.material(j.get<std::string>());
}

std::string FieldCodec<Binding>::check(const nlohmann::json& j, RefResolver& r) {
  if (j.is_null()) return "";
  return r.checkBinding(j);
}

void FieldCodec<Binding>::read(const nlohmann::json& j, Binding& v, RefResolver& r) {
  v = j.is_null() ? Binding{} : r.binding(j);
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
