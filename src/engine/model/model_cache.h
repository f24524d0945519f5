#pragma once
#include <future>
#include <memory>
#include <string>

#include "platform/model.h"

namespace tz {

using ModelFuture = std::shared_future<std::shared_ptr<const Model>>;

// Models by file, read once per run and shared by every object that shows them. Any
// thread. Throws ModelError (file and reason) for a file that cannot be used; a failed
// file is read again on the next ask.
std::shared_ptr<const Model> cachedModel(const std::string& file);
// The same model, read on one of the cache's own threads when it is not there yet, so
// that a caller can go on and wait later (the scene check reads a scene's models side by
// side). get() throws as cachedModel does.
ModelFuture prefetchModel(const std::string& file);

}  // namespace tz
