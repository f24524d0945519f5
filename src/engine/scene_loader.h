#pragma once
#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/data_file.h"

namespace tz {

class World;
class GameObject;

// Bounds of one scene after its templates are expanded (beside the file limits of
// data_file.h): objects in all, nesting of objects, nesting of templates.
inline constexpr std::size_t kMaxSceneObjects = 100000;
inline constexpr int kMaxObjectDepth = 100;
inline constexpr int kMaxTemplateDepth = 16;

// Reads a scene file (format: docs/scene-format.md), checks all of it, and only
// then creates its objects in the world. Returns the created root objects.
std::vector<GameObject*> loadSceneFile(World& w, const std::filesystem::path& file, int sceneIndex);
// The same from JSON text; `label` names the source in messages.
std::vector<GameObject*> loadSceneJson(World& w, const nlohmann::json& doc, const std::string& label,
                                       int sceneIndex);
// Checks a scene file completely without creating anything; throws SceneError.
void checkSceneFile(World& w, const std::filesystem::path& file);

// A scene expanded and checked in full, ready to be created any number of times.
class PreparedScene {
 public:
  struct Data;
  explicit PreparedScene(std::unique_ptr<Data> d);
  PreparedScene(PreparedScene&&) noexcept;
  PreparedScene& operator=(PreparedScene&&) noexcept;
  ~PreparedScene();
  const std::string& label() const;
  std::size_t objectCount() const;
  const Data& data() const { return *d_; }

 private:
  std::unique_ptr<Data> d_;
};

// How the check reads the models a scene names: in full, or (the start-up check, which
// should not read every model of the game) only their containers, which finds a missing,
// truncated or malformed file; readSceneModels then reads them in full before the scene
// is first created.
enum class ModelCheck { Full, Container };

// The two halves of a load: prepare expands templates and checks everything (it
// keeps pointers into `doc`, which must outlive the result; the file version keeps
// its own); instantiate creates the objects (it cannot fail).
PreparedScene prepareScene(World& w, const nlohmann::json& doc, const std::string& label,
                           ModelCheck models = ModelCheck::Full);
PreparedScene prepareSceneFile(World& w, const std::filesystem::path& file,
                               ModelCheck models = ModelCheck::Full);
// Reads every model the scene names (side by side on the model cache's threads; at once
// when read before) and throws SceneError at the first, in file order, that cannot be
// used, naming the place, the file and the reason.
void readSceneModels(const PreparedScene& scene);
// Starts reading the scene's models on the cache's threads and returns at once, so that a
// later first load finds them read (or reading) instead of reading them inside its frame.
// A model that fails is read again, and reported, by that load.
void prefetchSceneModels(const PreparedScene& scene);
std::vector<GameObject*> instantiateScene(World& w, const PreparedScene& scene, int sceneIndex);

}  // namespace tz
