#include "engine/settings.h"

#include "engine/data_file.h"
#include "engine/registry.h"

namespace tz {

namespace {

// Settings hold plain values only: no references into a scene.
class PlainResolver : public RefResolver {
 public:
  // A non-empty text from a check means failure, so a field check that passes this on makes
  // addJson throw with it.
  std::string no() { return "settings hold plain values, not references"; }
  std::string checkObject(const std::string&) override { return no(); }
  std::string checkComponent(const std::string&, const ComponentTest&) override { return no(); }
  std::string checkClip(const std::string&) override { return no(); }
  std::string checkTexture(const std::string&) override { return no(); }
  std::string checkMaterial(const std::string&) override { return no(); }
  std::string checkBinding(const nlohmann::json&) override { return no(); }
  GameObject* object(const std::string&) override { return nullptr; }
  Component* component(const std::string&, const ComponentTest&) override { return nullptr; }
  const AudioClip* clip(const std::string&) override { return nullptr; }
  const Texture* texture(const std::string&) override { return nullptr; }
  Material* material(const std::string&) override { return nullptr; }
  Binding binding(const nlohmann::json&) override { return {}; }
};

}  // namespace

void Settings::addFile(const std::filesystem::path& file) { addJson(readDataFile(file), file.string()); }

void Settings::addJson(const nlohmann::json& j, const std::string& label) {
  if (!j.is_object()) throw SceneError(label + ": a settings file is a JSON object of classes");
  PlainResolver r;
  // Checked completely before any of it is taken.
  for (auto& [cls, fields] : j.items()) {
    const ClassInfo* info = Registry::instance().find(cls);
    if (!info) throw SceneError(label + ": unknown class \"" + cls + "\"");
    if (!fields.is_object())
      throw SceneError(label + ": class \"" + cls + "\": expected an object of fields");
    for (auto& [f, v] : fields.items()) {
      const FieldInfo* fi = info->field(f);
      if (!fi) throw SceneError(label + ": class \"" + cls + "\" has no field \"" + f + "\"");
      std::string e = fi->check(v, r);
      if (!e.empty()) throw SceneError(label + ": class \"" + cls + "\", field \"" + f + "\": " + e);
    }
  }
  // Merges field by field: with {"A": {"x": 1, "y": 2}} held, a later {"A": {"x": 5}} sets x to 5
  // and keeps y at 2. A class with no fields gets no entry, so forClass still returns null for it.
  for (auto& [cls, fields] : j.items())
    for (auto& [f, v] : fields.items()) classes_[cls][f] = v;
}

const nlohmann::json* Settings::forClass(const std::string& className) const {
  auto it = classes_.find(className);
  return it == classes_.end() ? nullptr : &it->second;
}

const nlohmann::json* Settings::value(const std::string& className, const std::string& field) const {
  auto* c = forClass(className);
  // The contains test must come first: on a const json object, operator[] with a missing key is
  // undefined behaviour, not an insertion.
  if (!c || !c->contains(field)) return nullptr;
  return &(*c)[field];
}

nlohmann::json Settings::withoutSecrets(const nlohmann::json& j) {
  nlohmann::json out = j;
  if (!out.is_object()) return out;
  for (auto& [cls, fields] : out.items()) {
    const ClassInfo* info = Registry::instance().find(cls);
    if (!info || !fields.is_object()) continue;
    for (const FieldInfo& f : info->fields)
      if (f.secret) fields.erase(f.name);
  }
  return out;
}

}  // namespace tz
