// Bakes the navigation mesh of every arena: plays the level scene headless under each
// arena until its enemies have asked for the mesh, and writes the mesh, tied to the
// geometry it was built from, as ASSETS/arenas/NAME.nav.
//   navbake ASSETS
#include <cstdio>
#include <fstream>
#include <memory>

#include "backends/headless/headless_audio.h"
#include "backends/headless/headless_input.h"
#include "engine/data_file.h"
#include "engine/nav/nav_world.h"
#include "engine/prefs.h"
#include "engine/run_static.h"
#include "engine/scene_service.h"
#include "engine/world.h"
#include "level/arena_library.h"
#include "platform/app.h"
#include "platform/gui.h"
#include "platform/http.h"
#include "state/keys.h"
#include "state/selected_level.h"

namespace {

using namespace tz;

class NoHttp : public Http {
 public:
  std::shared_ptr<HttpRequest> get(const std::string& url) override {
    auto r = std::make_shared<HttpRequest>();
    r->url = url;
    return r;
  }
  const std::vector<std::string>& requested() const override { return none_; }

 private:
  std::vector<std::string> none_;
};

struct Headless {
  HeadlessAudio audio;
  HeadlessInput input;
  RecordingApp app;
  RecordingGui gui;
  NoHttp http;
  Prefs prefs;
  std::unique_ptr<World> world;
  explicit Headless(const std::string& assets) {
    RunStatics::resetAll();
    world = std::make_unique<World>(Services{&audio, &input, &app, &http, &gui, &prefs}, assets, 1);
  }
  ~Headless() {
    world.reset();
    RunStatics::resetAll();
  }
};

int bake(const std::string& assets) {
  size_t count = 0;
  {
    Headless h(assets);
    count = ArenaLibrary::of(*h.world).arenas().size();
  }
  for (size_t i = 0; i < count; ++i) {
    Headless h(assets);
    World& w = *h.world;
    if (std::string e = w.scenes().readBuildList(); !e.empty()) throw SceneError(e);
    // Level i + 1 plays arena i; every enemy awake, as the hardest level has them.
    SelectedLevel::value() = int(i) + 1;
    h.prefs.set(keys::kEnemyCounterZs, 15);
    h.prefs.set(keys::kEnemyCounterZ, 16);
    w.scenes().load("GamePlay");
    for (int f = 0; f < 2; ++f) w.frame(1.0 / 60.0);
    const Arena& a = *ArenaLibrary::of(w).arenas()[i];
    NavWorld& nav = w.system<NavWorld>();
    if (!nav.mesh().valid()) {
      std::fprintf(stderr, "navbake: arena %s: no walkable surface\n", a.name.c_str());
      return 1;
    }
    const std::vector<unsigned char> file = nav.bakedFile();
    const std::string out = w.assets().file("arenas/" + a.name + ".nav").string();
    std::ofstream(out, std::ios::binary)
        .write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
    std::printf("navbake: %s: %d polygons, %zu bytes\n", a.name.c_str(), nav.mesh().polygonCount(),
                file.size());
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: navbake ASSETS\n");
    return 2;
  }
  try {
    return bake(argv[1]);
  } catch (const SceneError& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 2;
  }
}
