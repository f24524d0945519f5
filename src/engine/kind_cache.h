#pragma once
#include <unordered_map>

#include "engine/component.h"

namespace tz {

// Remembers per component class whether it is a T, so that a walk over every component
// of the scene each frame pays a pointer lookup instead of a failing dynamic_cast.
// Components of one class share one dynamic type, so the answer holds for all of them.
template <class T>
class KindCache {
 public:
  T* as(Component* c) {
    const ClassInfo* info = c->classInfo();
    if (!info) return dynamic_cast<T*>(c);
    auto it = seen_.find(info);
    if (it == seen_.end()) it = seen_.emplace(info, dynamic_cast<T*>(c) != nullptr).first;
    return it->second ? static_cast<T*>(c) : nullptr;
  }

 private:
  std::unordered_map<const ClassInfo*, bool> seen_;
};

}  // namespace tz
