#include "engine/model/model_cache.h"

#include <map>

#include "engine/model/gltf_loader.h"

namespace tz {

std::shared_ptr<const Model> cachedModel(const std::string& file) {
  // Kept for the run: the scene check reads each model once and every load reuses it.
  static std::map<std::string, std::shared_ptr<const Model>> cache;
  auto& slot = cache[file];
  if (!slot) slot = std::make_shared<const Model>(loadGltf(file));
  return slot;
}

}  // namespace tz
