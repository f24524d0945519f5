#include "engine/model/model_cache.h"

#include <map>

#include "engine/model/gltf_loader.h"

namespace tz {

std::shared_ptr<const Model> cachedModel(const std::string& file) {
  // Weak entries: a model lives while something shows it, so tests and scene changes
  // do not pin every model ever loaded.
  static std::map<std::string, std::weak_ptr<const Model>> cache;
  if (auto it = cache.find(file); it != cache.end())
    if (auto m = it->second.lock()) return m;
  auto m = std::make_shared<const Model>(loadGltf(file));
  cache[file] = m;
  return m;
}

}  // namespace tz
