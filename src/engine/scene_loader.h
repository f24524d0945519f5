#pragma once
#include <filesystem>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <vector>

namespace tz {

class World;
class GameObject;

// A bad scene, settings or script file: one message naming the file, the object
// path and the field.
class SceneError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Reads a scene file (format: docs/scene-format.md), checks all of it, and only
// then creates its objects in the world. Returns the created root objects.
std::vector<GameObject*> loadSceneFile(World& w, const std::filesystem::path& file, int sceneIndex);
// The same from JSON text; `label` names the source in messages.
std::vector<GameObject*> loadSceneJson(World& w, const nlohmann::json& doc, const std::string& label,
                                       int sceneIndex);
// Checks a scene file completely without creating anything; throws SceneError.
void checkSceneFile(World& w, const std::filesystem::path& file);

// The two halves of a load: prepare expands templates and checks everything;
// instantiate creates the objects (it cannot fail).
struct PreparedScene {
  nlohmann::json objects;    // expanded object descriptions
  nlohmann::json materials;  // name -> {color, texture}
  std::string label;
};
PreparedScene prepareScene(World& w, const nlohmann::json& doc, const std::string& label);
std::vector<GameObject*> instantiateScene(World& w, const PreparedScene& scene, int sceneIndex);

}  // namespace tz
