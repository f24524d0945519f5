/*
 * Finds component classes by name, and a class's fields and operations by linear search.
 */
#include "engine/registry.h"

#include "engine/world.h"

namespace tz {

const FieldInfo* ClassInfo::field(const std::string& n) const {
  for (auto& f : fields)
    if (f.name == n) return &f;
  return nullptr;
}

const OpInfo* ClassInfo::op(const std::string& n) const {
  for (auto& o : ops)
    if (o.name == n) return &o;
  return nullptr;
}

// Built on first call, so static Registrars can register in whatever order their files initialise.
Registry& Registry::instance() {
  static Registry r;
  return r;
}

const ClassInfo* Registry::find(const std::string& name) const {
  auto it = classes_.find(name);
  return it == classes_.end() ? nullptr : it->second.get();
}

ClassInfo& Registry::add(const std::string& name) {
  auto& slot = classes_[name];
  // A repeated name keeps its ClassInfo object, so pointers to it stay valid.
  if (!slot) slot = std::make_unique<ClassInfo>();
  slot->name = name;
  return *slot;
}

std::unique_ptr<Component> Registry::create(const ClassInfo& info) const {
  auto c = info.factory();
  c->info_ = &info;
  return c;
}

bool callOperation(Component& c, const std::string& op, const OpArg& arg) {
  if (!c.classInfo()) return false;
  const OpInfo* o = c.classInfo()->op(op);
  // The kinds must match first: the stored call uses std::get, which throws on another kind.
  if (!o || o->arg != argKindOf(arg)) return false;
  o->call(c, arg);
  return true;
}

}  // namespace tz
