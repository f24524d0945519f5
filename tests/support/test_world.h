#pragma once
// A headless world for unit tests, reset like a fresh program.
#include <memory>
#include <string>

#include "backends/headless/headless_audio.h"
#include "backends/headless/headless_input.h"
#include "engine/prefs.h"
#include "engine/render.h"
#include "engine/run_static.h"
#include "engine/scene_loader.h"
#include "engine/world.h"
#include "platform/app.h"
#include "platform/gui.h"
#include "platform/http.h"

namespace tz::test {

// Notes each URL and hands back a request that it never touches again.
class NullHttp : public Http {
 public:
  std::shared_ptr<HttpRequest> get(const std::string& url) override {
    urls_.push_back(url);
    auto r = std::make_shared<HttpRequest>();
    r->url = url;
    return r;
  }
  const std::vector<std::string>& requested() const override { return urls_; }

 private:
  std::vector<std::string> urls_;
};

struct TestWorld {
  HeadlessAudio audio;
  HeadlessInput input;
  RecordingApp app;
  RecordingGui gui;
  NullHttp http;
  Prefs prefs;
  std::unique_ptr<World> world;

  explicit TestWorld(uint64_t seed = 1) {
    RunStatics::resetAll();
    Services s{&audio, &input, &app, &http, &gui, &prefs};
    world = std::make_unique<World>(s, TZ_BUILD_ASSETS, seed);
  }
  ~TestWorld() {
    world.reset();
    RunStatics::resetAll();
  }
  World& w() { return *world; }
  void frames(int n) {
    for (int i = 0; i < n; ++i) {
      input.beginFrame();
      world->frame(1.0 / 60.0);
    }
  }
  // The camera the game's lookups find: named and tagged as in the scenes.
  GameObject* mainCamera(vec3 at = vec3(0)) {
    GameObject* cam = world->createObject("Main Camera");
    cam->tag = "MainCamera";
    cam->addComponent<Camera>();
    cam->setLocalPosition(at);
    return cam;
  }
  std::vector<GameObject*> load(const std::string& json) {
    return loadSceneJson(*world, nlohmann::json::parse(json), "test.json", 0);
  }
};

}  // namespace tz::test
