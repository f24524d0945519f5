// Arbitrary bytes as a settings file: accepted, or one SceneError; nothing else.
#include <cstddef>
#include <cstdint>

#include "engine/scene_loader.h"
#include "engine/settings.h"
#include "fuzz/fuzz_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto file = tz::fuzz::writeScratch("settings.json", data, size);
  tz::Settings settings;
  try {
    settings.addFile(file);
  } catch (const tz::SceneError&) {
  }
  return 0;
}
