// Arbitrary bytes as a runner script: read and checked only, never played. Parsing
// either succeeds or throws one ScriptError.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "app/game.h"
#include "app/runner.h"
#include "fuzz/fuzz_file.h"

namespace {

// One headless game for the whole run: parsing a script does not touch it.
tz::Game& game() {
  static std::unique_ptr<tz::Game> g = [] {
    tz::Options o;
    o.headless = true;
    o.dataDir = tz::fuzz::scratchFile("data").string();
    o.assets = TZ_BUILD_ASSETS;
    return std::make_unique<tz::Game>(o);
  }();
  return *g;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  tz::Game& g = game();
  auto file = tz::fuzz::writeScratch("script.tz", data, size);
  tz::Runner runner(g, file.string());
  try {
    runner.parse();
  } catch (const tz::ScriptError&) {
  }
  return 0;
}
