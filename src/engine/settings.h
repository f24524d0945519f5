#pragma once
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <string>

namespace tz {

class Component;
class RefResolver;

// Deployment settings: {"Class": {"field": value}}. Applied over the scene data to
// every component of that class when a scene is created. Later files override earlier.
class Settings {
 public:
  // Throws SceneError on a bad file, an unknown class or field, or a wrong type.
  void addFile(const std::filesystem::path& file);
  void addJson(const nlohmann::json& j, const std::string& label);
  // The settings for a class (null when none).
  const nlohmann::json* forClass(const std::string& className) const;
  // A single value, for code that reads settings directly; null when unset.
  const nlohmann::json* value(const std::string& className, const std::string& field) const;
  // A settings file's JSON without the fields described as secret (FieldInfo::secret).
  static nlohmann::json withoutSecrets(const nlohmann::json& j);

 private:
  std::map<std::string, nlohmann::json> classes_;
};

}  // namespace tz
