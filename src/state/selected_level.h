#pragma once
#include "engine/run_static.h"

namespace tz {

// The selected level number (the main menu's lvlNumber): 0 until a level is chosen in
// this run, kept across scene loads.
struct SelectedLevel {
  static RunStatic<int>& value() {
    static RunStatic<int> v{0};
    return v;
  }
};

}  // namespace tz
