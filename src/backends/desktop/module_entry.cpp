/*
 * Opens the platform and hands its ownership to whoever loaded the module.
 */
#include "backends/desktop/module_entry.h"

extern "C" __attribute__((visibility("default"))) tz::desktop::Platform* tzDesktopOpen1(
    const tz::desktop::Options& o, std::string& error) {
  return tz::desktop::Platform::open(o, error).release();
}
