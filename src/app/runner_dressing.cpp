// Runner command for scripts that start in a showpiece scene: `loadscene NAME`.
#include <algorithm>

#include "app/game.h"
#include "app/runner.h"
#include "engine/scene_service.h"
#include "engine/world.h"

namespace tz {
namespace {

const bool registered = [] {
  Runner::commands()["loadscene"] = {
      1, 1, nullptr, [](Runner& r, const ScriptLine& l) {
        const auto& list = r.world().scenes().buildList();
        if (std::find(list.begin(), list.end(), l.word(1)) == list.end()) {
          r.fail(l, "a scene of the build list", "\"" + l.word(1) + "\"");
          return;
        }
        r.world().scenes().load(l.word(1));
      }};
  return true;
}();

}  // namespace
}  // namespace tz
