// Arbitrary bytes as a scene file: the check either accepts it or throws one SceneError;
// nothing else may escape, crash or run away.
#include <cstddef>
#include <cstdint>

#include "backends/headless/headless_audio.h"
#include "backends/headless/headless_input.h"
#include "engine/prefs.h"
#include "engine/scene_loader.h"
#include "engine/world.h"
#include "fuzz/fuzz_file.h"
#include "platform/app.h"
#include "platform/gui.h"

namespace {

struct NoHttp : tz::Http {
  std::shared_ptr<tz::HttpRequest> get(const std::string&) override {
    return std::make_shared<tz::HttpRequest>();
  }
  const std::vector<std::string>& requested() const override { return none; }
  std::vector<std::string> none;
};

// One world for the whole run: checking a scene creates nothing in it.
tz::World& world() {
  static tz::HeadlessAudio audio;
  static tz::HeadlessInput input;
  static tz::RecordingApp app;
  static tz::RecordingGui gui;
  static NoHttp http;
  static tz::Prefs prefs;
  static tz::World w(tz::Services{&audio, &input, &app, &http, &gui, &prefs}, TZ_BUILD_ASSETS);
  return w;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  tz::World& w = world();
  auto file = tz::fuzz::writeScratch("scene.json", data, size);
  try {
    tz::checkSceneFile(w, file);
  } catch (const tz::SceneError&) {
  }
  return 0;
}
