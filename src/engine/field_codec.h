#pragma once
#include <functional>
#include <limits>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <type_traits>
#include <vector>

#include "engine/assets.h"
#include "engine/math.h"
#include "engine/op_arg.h"
#include "platform/gui.h"

namespace tz {

class Component;
class GameObject;
class Material;

// A button's (or any event field's) bound handler: component, operation, argument.
struct Binding {
  // Null means unbound. operator bool tests this pointer alone, whatever op and arg hold.
  Component* target = nullptr;
  std::string op;
  OpArg arg;
  explicit operator bool() const { return target != nullptr; }
};

// Resolves references while a scene is checked (before anything exists) and applied.
class RefResolver {
 public:
  virtual ~RefResolver() = default;
  using ComponentTest = std::function<bool(const Component& prototype)>;
  // Each check returns an error text, empty when the reference is good.
  virtual std::string checkObject(const std::string& path) = 0;
  // The test runs on a prototype of the class, because no component of the scene exists yet when
  // references are checked.
  virtual std::string checkComponent(const std::string& ref, const ComponentTest& test) = 0;
  virtual std::string checkClip(const std::string& asset) = 0;
  virtual std::string checkTexture(const std::string& asset) = 0;
  virtual std::string checkMaterial(const std::string& name) = 0;
  virtual std::string checkBinding(const nlohmann::json& j) = 0;
  // A mesh name; without an asset root only the primitives are known.
  virtual std::string checkMesh(const std::string& name);
  // The lookup calls are the second step: the codecs pass them the same text or JSON that the
  // matching check call accepted.
  virtual GameObject* object(const std::string& path) = 0;
  virtual Component* component(const std::string& ref, const ComponentTest& test) = 0;
  virtual const AudioClip* clip(const std::string& asset) = 0;
  virtual const Texture* texture(const std::string& asset) = 0;
  virtual Material* material(const std::string& name) = 0;
  virtual Binding binding(const nlohmann::json& j) = 0;
};

// Numbers are checked against the type they land in: a float field takes finite
// values within float range, an integer field only integers its type can hold.
std::string expectNumber(const nlohmann::json& j);
std::string expectVec(const nlohmann::json& j, size_t n);
std::string expectInteger(const nlohmann::json& j, long long lo, long long hi);
template <class I>
std::string expectInteger(const nlohmann::json& j) {
  return expectInteger(j, std::numeric_limits<I>::min(), std::numeric_limits<I>::max());
}

// An extra check a class adds to one of its fields (ClassBuilder::field).
using FieldCheck = std::string (*)(const nlohmann::json&, RefResolver&);
// For a text field that names a mesh: a primitive or a model file that exists.
std::string checkMeshName(const nlohmann::json& j, RefResolver& r);

// What the codec templates read of a value. Defined in field_codec.cpp, so that the
// classes describing their fields need only json_fwd.hpp.
namespace json_access {
bool isNull(const nlohmann::json& j);
bool isText(const nlohmann::json& j);
bool isArray(const nlohmann::json& j);
size_t size(const nlohmann::json& j);
const nlohmann::json& at(const nlohmann::json& j, size_t i);
std::string text(const nlohmann::json& j);
long long integer(const nlohmann::json& j);
}  // namespace json_access

// FieldCodec<T>: the JSON form of a field type. kReference marks object and component
// references (the runner's REF walks them); kClip marks clip fields.
template <class T, class Enable = void>
struct FieldCodec;

template <>
struct FieldCodec<int> {
  static constexpr bool kReference = false, kClip = false;
  static const char* typeName() { return "integer"; }
  static std::string check(const nlohmann::json& j, RefResolver&);
  static void read(const nlohmann::json& j, int& v, RefResolver&);
};

template <class E>
struct FieldCodec<E, std::enable_if_t<std::is_enum_v<E>>> {
  static constexpr bool kReference = false, kClip = false;
  static const char* typeName() { return "integer"; }
  static std::string check(const nlohmann::json& j, RefResolver&) {
    return expectInteger<std::underlying_type_t<E>>(j);
  }
  static void read(const nlohmann::json& j, E& v, RefResolver&) {
    v = static_cast<E>(json_access::integer(j));
  }
};

template <>
struct FieldCodec<float> {
  static constexpr bool kReference = false, kClip = false;
  static const char* typeName() { return "number"; }
  static std::string check(const nlohmann::json& j, RefResolver&);
  static void read(const nlohmann::json& j, float& v, RefResolver&);
};

template <>
struct FieldCodec<bool> {
  static constexpr bool kReference = false, kClip = false;
  static const char* typeName() { return "boolean"; }
  static std::string check(const nlohmann::json& j, RefResolver&);
  static void read(const nlohmann::json& j, bool& v, RefResolver&);
};

template <>
struct FieldCodec<std::string> {
  static constexpr bool kReference = false, kClip = false;
  static const char* typeName() { return "text"; }
  static std::string check(const nlohmann::json& j, RefResolver&);
  static void read(const nlohmann::json& j, std::string& v, RefResolver&);
};

template <>
struct FieldCodec<vec3> {
  static constexpr bool kReference = false, kClip = false;
  static const char* typeName() { return "vector of 3 numbers"; }
  static std::string check(const nlohmann::json& j, RefResolver&);
  static void read(const nlohmann::json& j, vec3& v, RefResolver&);
};

template <>
struct FieldCodec<vec2> {
  static constexpr bool kReference = false, kClip = false;
  static const char* typeName() { return "vector of 2 numbers"; }
  static std::string check(const nlohmann::json& j, RefResolver&);
  static void read(const nlohmann::json& j, vec2& v, RefResolver&);
};

// Colour: [r, g, b] or [r, g, b, a] in 0..1, or "#rrggbb" / "#rrggbbaa".
template <>
struct FieldCodec<Color> {
  static constexpr bool kReference = false, kClip = false;
  static const char* typeName() { return "colour"; }
  static std::string check(const nlohmann::json& j, RefResolver&);
  static void read(const nlohmann::json& j, Color& v, RefResolver&);
};

template <>
struct FieldCodec<GameObject*> {
  static constexpr bool kReference = true, kClip = false;
  static const char* typeName() { return "object path"; }
  static std::string check(const nlohmann::json& j, RefResolver& r);
  static void read(const nlohmann::json& j, GameObject*& v, RefResolver& r);
  static GameObject* objectAt(GameObject* v, int i) { return i < 0 ? v : nullptr; }
};

// Declared here so that objectAt() below can go from a component to its object while Component is
// still only forward declared.
GameObject* objectOf(Component* c);

// A reference to a component: "path#Class", or "path" for the first fitting one.
template <class T>
struct FieldCodec<T*, std::enable_if_t<std::is_base_of_v<Component, T>>> {
  static constexpr bool kReference = true, kClip = false;
  static const char* typeName() { return "component reference"; }
  static bool test(const Component& c) { return dynamic_cast<const T*>(&c) != nullptr; }
  static std::string check(const nlohmann::json& j, RefResolver& r) {
    if (json_access::isNull(j)) return "";
    if (!json_access::isText(j)) return "expected a component reference";
    return r.checkComponent(json_access::text(j), &test);
  }
  static void read(const nlohmann::json& j, T*& v, RefResolver& r) {
    v = json_access::isNull(j) ? nullptr : dynamic_cast<T*>(r.component(json_access::text(j), &test));
  }
  static GameObject* objectAt(T* v, int i) { return i < 0 && v ? objectOf(v) : nullptr; }
};

template <>
struct FieldCodec<const AudioClip*> {
  static constexpr bool kReference = false, kClip = true;
  static const char* typeName() { return "audio clip"; }
  static std::string check(const nlohmann::json& j, RefResolver& r);
  static void read(const nlohmann::json& j, const AudioClip*& v, RefResolver& r);
  static std::vector<const AudioClip*> clipsAt(const AudioClip* v, int) { return {v}; }
};

template <>
struct FieldCodec<const Texture*> {
  static constexpr bool kReference = false, kClip = false;
  static const char* typeName() { return "texture"; }
  static std::string check(const nlohmann::json& j, RefResolver& r);
  static void read(const nlohmann::json& j, const Texture*& v, RefResolver& r);
};

template <>
struct FieldCodec<Material*> {
  static constexpr bool kReference = false, kClip = false;
  static const char* typeName() { return "material name"; }
  static std::string check(const nlohmann::json& j, RefResolver& r);
  static void read(const nlohmann::json& j, Material*& v, RefResolver& r);
};

template <>
struct FieldCodec<Binding> {
  static constexpr bool kReference = false, kClip = false;
  static const char* typeName() { return "handler binding"; }
  static std::string check(const nlohmann::json& j, RefResolver& r);
  static void read(const nlohmann::json& j, Binding& v, RefResolver& r);
};

template <class E>
struct FieldCodec<std::vector<E>> {
  using Elem = FieldCodec<E>;
  static constexpr bool kReference = Elem::kReference, kClip = Elem::kClip;
  static std::string typeNameStr() { return std::string("array of ") + Elem::typeName(); }
  static const char* typeName() {
    static const std::string n = typeNameStr();
    return n.c_str();
  }
  static std::string check(const nlohmann::json& j, RefResolver& r) {
    if (!json_access::isArray(j)) return std::string("expected an array of ") + Elem::typeName();
    for (size_t i = 0; i < json_access::size(j); ++i) {
      std::string e = Elem::check(json_access::at(j, i), r);
      if (!e.empty()) return "element " + std::to_string(i) + ": " + e;
    }
    return "";
  }
  static void read(const nlohmann::json& j, std::vector<E>& v, RefResolver& r) {
    v.clear();
    v.resize(json_access::size(j));
    for (size_t i = 0; i < v.size(); ++i) {
      if constexpr (std::is_same_v<E, bool>) {
        bool b{};
        Elem::read(json_access::at(j, i), b, r);
        v[i] = b;
      } else {
        Elem::read(json_access::at(j, i), v[i], r);
      }
    }
  }
  static GameObject* objectAt(const std::vector<E>& v, int i) {
    if constexpr (Elem::kReference) {
      if (i >= 0 && static_cast<size_t>(i) < v.size()) return Elem::objectAt(v[i], -1);
    }
    return nullptr;
  }
  static std::vector<const AudioClip*> clipsAt(const std::vector<E>& v, int i) {
    std::vector<const AudioClip*> out;
    if constexpr (Elem::kClip) {
      if (i < 0)
        out.assign(v.begin(), v.end());
      else if (static_cast<size_t>(i) < v.size())
        out.push_back(v[i]);
    }
    return out;
  }
};

}  // namespace tz
