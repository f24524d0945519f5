#pragma once
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <type_traits>
#include <vector>

#include "engine/component.h"
#include "engine/field_codec.h"
#include "engine/op_arg.h"

namespace tz {

// One described field: scene files and settings set it, the runner reads references.
struct FieldInfo {
  std::string name;
  std::string typeName;
  // Checks a JSON value against the field's type and the references it names.
  std::function<std::string(const nlohmann::json&, RefResolver&)> check;
  std::function<void(Component&, const nlohmann::json&, RefResolver&)> apply;
  // For reference fields: the object at element index (-1: the field itself); else null.
  std::function<GameObject*(Component&, int index)> objectAt;
  // For clip fields: every clip (one, or each element), and element index lookup.
  std::function<std::vector<const AudioClip*>(Component&, int index)> clipsAt;
  bool isReference = false;
  // Holds something private (an address with a key in it): copies of the settings
  // that leave the machine, such as recordings, go without it.
  bool secret = false;
};

struct OpInfo {
  std::string name;
  ArgKind arg = ArgKind::None;
  std::function<void(Component&, const OpArg&)> call;
};

// Which steps a class overrides, so the frame loop calls only those.
enum StepMask : unsigned { kStepUpdate = 1, kStepLate = 2, kStepFixed = 4, kStepGui = 8, kStepAll = 15 };

struct ClassInfo {
  std::string name;
  unsigned steps = kStepAll;
  std::function<std::unique_ptr<Component>()> factory;
  std::function<bool(const Component&)> isA;  // a derived kind counts
  std::vector<FieldInfo> fields;
  std::vector<OpInfo> ops;
  const FieldInfo* field(const std::string& n) const;
  const OpInfo* op(const std::string& n) const;
};

// All component classes by name. Each class describes itself once (see Registrar).
class Registry {
 public:
  static Registry& instance();
  const ClassInfo* find(const std::string& name) const;
  const std::map<std::string, std::unique_ptr<ClassInfo>>& all() const { return classes_; }
  ClassInfo& add(const std::string& name);
  // Makes a component of the class with its describe()d identity set.
  std::unique_ptr<Component> create(const ClassInfo& info) const;

 private:
  std::map<std::string, std::unique_ptr<ClassInfo>> classes_;
};

template <class T>
class ClassBuilder {
 public:
  explicit ClassBuilder(ClassInfo& info) : info_(info) {}

  // `extra` checks more than the type (a mesh name that must exist, say); it runs
  // only on values the type accepts.
  template <class C, class F>
  ClassBuilder& field(const std::string& name, F C::*member, FieldCheck extra = nullptr) {
    static_assert(std::is_base_of_v<C, T>);
    using Codec = FieldCodec<F>;
    FieldInfo f;
    f.name = name;
    f.typeName = Codec::typeName();
    if (extra)
      f.check = [extra](const nlohmann::json& j, RefResolver& r) {
        std::string e = Codec::check(j, r);
        return e.empty() ? extra(j, r) : e;
      };
    else
      f.check = [](const nlohmann::json& j, RefResolver& r) { return Codec::check(j, r); };
    f.apply = [member](Component& c, const nlohmann::json& j, RefResolver& r) {
      Codec::read(j, static_cast<T&>(c).*member, r);
    };
    if constexpr (Codec::kReference) {
      f.isReference = true;
      f.objectAt = [member](Component& c, int i) { return Codec::objectAt(static_cast<T&>(c).*member, i); };
    }
    if constexpr (Codec::kClip) {
      f.clipsAt = [member](Component& c, int i) { return Codec::clipsAt(static_cast<T&>(c).*member, i); };
    }
    replace(std::move(f));
    return *this;
  }

  // Marks the field described last as secret (FieldInfo::secret).
  ClassBuilder& secret() {
    info_.fields[last_].secret = true;
    return *this;
  }

  template <class C>
  ClassBuilder& op(const std::string& name, void (C::*fn)()) {
    add({name, ArgKind::None, [fn](Component& c, const OpArg&) { (static_cast<T&>(c).*fn)(); }});
    return *this;
  }
  template <class C>
  ClassBuilder& op(const std::string& name, void (C::*fn)(int)) {
    add({name, ArgKind::Int,
         [fn](Component& c, const OpArg& a) { (static_cast<T&>(c).*fn)(std::get<int>(a)); }});
    return *this;
  }
  template <class C>
  ClassBuilder& op(const std::string& name, void (C::*fn)(const std::string&)) {
    add({name, ArgKind::Text,
         [fn](Component& c, const OpArg& a) { (static_cast<T&>(c).*fn)(std::get<std::string>(a)); }});
    return *this;
  }
  template <class C>
  ClassBuilder& op(const std::string& name, void (C::*fn)(std::string)) {
    add({name, ArgKind::Text,
         [fn](Component& c, const OpArg& a) { (static_cast<T&>(c).*fn)(std::get<std::string>(a)); }});
    return *this;
  }

 private:
  void replace(FieldInfo f) {
    for (last_ = 0; last_ < info_.fields.size(); ++last_)
      if (info_.fields[last_].name == f.name) {
        info_.fields[last_] = std::move(f);
        return;
      }
    info_.fields.push_back(std::move(f));
  }
  void add(OpInfo o) {
    for (auto& e : info_.ops)
      if (e.name == o.name) {
        e = std::move(o);
        return;
      }
    info_.ops.push_back(std::move(o));
  }
  ClassInfo& info_;
  size_t last_ = 0;
};

// Registers T under its class name at program start; T provides
// static void describe(ClassBuilder<T>&) listing its fields and operations.
template <class T>
struct Registrar {
  explicit Registrar(const std::string& name) {
    ClassInfo& info = Registry::instance().add(name);
    info.factory = [] { return std::unique_ptr<Component>(new T()); };
    info.isA = [](const Component& c) { return dynamic_cast<const T*>(&c) != nullptr; };
    ClassInfoFor<T>::info = &info;
    // A step that T inherits from Component unchanged has Component's member type.
    info.steps = (std::is_same_v<decltype(&T::update), void (Component::*)()> ? 0u : kStepUpdate) |
                 (std::is_same_v<decltype(&T::lateUpdate), void (Component::*)()> ? 0u : kStepLate) |
                 (std::is_same_v<decltype(&T::fixedUpdate), void (Component::*)()> ? 0u : kStepFixed) |
                 (std::is_same_v<decltype(&T::drawGui), void (Component::*)()> ? 0u : kStepGui);
    ClassBuilder<T> b(info);
    T::describe(b);
  }
};

// Calls a named operation; false when the class has no such operation or the
// argument kind differs.
bool callOperation(Component& c, const std::string& op, const OpArg& arg);

}  // namespace tz
