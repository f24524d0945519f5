#pragma once
#include <memory>
#include <string>

#include "platform/model.h"

namespace tz {

// Models by file, read once per run and shared by every object that shows them. Main
// thread only. Throws ModelError (file and reason) for a file that cannot be used; a
// failed file is read again on the next ask.
std::shared_ptr<const Model> cachedModel(const std::string& file);

}  // namespace tz
