#pragma once
#include "engine/world.h"

namespace tz {

// A framework's hook set: one per world, made on first use (of()) and filled by the
// binder the game installed once with setBinder. The binder lives in a function-local
// static, so setting it from any file's static initialiser is safe.
template <class Derived>
class HookSet : public System {
 public:
  using Binder = void (*)(World&, Derived&);
  static void setBinder(Binder b) { binder() = b; }
  static Derived& of(World& w) { return w.system<Derived>(); }

 protected:
  // From the derived constructor's body, once its members exist.
  static void bind(World& w, Derived& d) {
    if (Binder b = binder()) b(w, d);
  }

 private:
  static Binder& binder() {
    static Binder b = nullptr;
    return b;
  }
};

}  // namespace tz
