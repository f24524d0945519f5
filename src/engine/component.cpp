/*
 * Hands delayed calls and sequences to the world together with the component they belong to.
 */
#include "engine/component.h"

#include "engine/registry.h"
#include "engine/world.h"

namespace tz {

const std::string& Component::className() const {
  // Static, because the name is returned by reference and must outlive the call.
  static const std::string unnamed = "(unregistered)";
  return info_ ? info_->name : unnamed;
}

void Component::invoke(const std::string& op, double seconds) { world().invoke(*this, op, seconds); }

void Component::startSequence(Sequence seq) { world().startSequence(*this, std::move(seq)); }

GameObject* objectOf(Component* c) { return c ? &c->gameObject() : nullptr; }

}  // namespace tz
