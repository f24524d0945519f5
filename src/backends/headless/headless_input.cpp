/*
 * Looks up axis values, giving 0 for names never set.
 */
#include "backends/headless/headless_input.h"

namespace tz {

float HeadlessInput::axis(const std::string& name) const {
  auto it = axes_.find(name);
  return it == axes_.end() ? 0.0f : it->second;
}

}  // namespace tz
