#include "frameworks/enemy_ai/hooks.h"

namespace tz::ai {
namespace {
// A function-local static: safe to set from any other file's static initialiser.
Hooks::Binder& binder() {
  static Hooks::Binder b = nullptr;
  return b;
}
}  // namespace

Hooks::Hooks(World& w) {
  if (Binder b = binder()) b(w, *this);
}

void Hooks::setBinder(Binder b) { binder() = b; }

}  // namespace tz::ai
