// Runner commands for the player's shooter: turning the view onto an object, the bot.
#include <iostream>

#include "app/autoplay.h"
#include "app/game.h"
#include "app/runner.h"
#include "engine/world.h"
#include "frameworks/shooter/orbit_camera.h"

namespace tz {
namespace {

const bool registered = [] {
  auto& cmd = Runner::commands();
  cmd["aim-at"] = {1, 1, nullptr, [](Runner& r, const ScriptLine& l) {
                     GameObject* o = r.world().find(l.word(1));
                     auto* cam = r.world().findComponent<shooter::OrbitCamera>();
                     if (!o || !cam) {
                       std::cout << r.file() << ":" << l.number << ": aim-at: no "
                                 << (o ? "player camera" : "active object " + l.word(1)) << "\n";
                       return;
                     }
                     cam->aimAt(shooter::aimPointOf(*o));
                   }};
  cmd["autoplay"] = {1, 1,
                     [](const ScriptLine& l) {
                       return l.word(1) == "on" || l.word(1) == "off" ? std::string() : "autoplay takes on or off";
                     },
                     [](Runner& r, const ScriptLine& l) {
                       Autoplay& bot = r.game().bot();
                       if (l.word(1) == "on") bot.resetLevel();
                       bot.setEnabled(l.word(1) == "on");
                     }};
  return true;
}();

}  // namespace
}  // namespace tz
