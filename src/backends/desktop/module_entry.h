#pragma once
#include <string>

#include "backends/desktop/desktop.h"

// The desktop backend built as a module (target-zero-desktop.so) that the game binary
// loads only when it opens a window, so a headless run never maps SDL, OpenGL and the
// audio stack. The number in the entry's name changes with its signature: a module left
// over from another build then fails to load with a clear message instead of crashing.
namespace tz::desktop {

inline constexpr const char* kModuleFile = "target-zero-desktop.so";
inline constexpr const char* kModuleEntry = "tzDesktopOpen1";
// Platform::open; the caller owns the result.
using ModuleOpen = Platform* (*)(const Options& o, std::string& error);

}  // namespace tz::desktop
