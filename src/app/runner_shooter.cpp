// Runner commands for the player's shooter: turning the view onto an object, the bot.
#include <iostream>

#include "app/autoplay.h"
#include "app/game.h"
#include "app/runner.h"
#include "engine/world.h"
#include "frameworks/shooter/orbit_camera.h"

namespace tz {

void addShooterCommands(RunnerTables& t) {
  t.add("aim-at", Command{{ArgSpec::objectName("NAME")}, nullptr, [](Runner& r, const Args& a) {
                            GameObject* o = r.world().find(a.s(0));
                            auto* cam = r.world().findComponent<shooter::OrbitCamera>();
                            if (!o || !cam)
                              return r.note(std::string("aim-at: no ") +
                                            (o ? "player camera" : "active object " + a.s(0)));
                            cam->aimAt(shooter::aimPointOf(*o));
                          }});
  // The bot's moves reach a recording through the input seat.
  t.add("autoplay", Command{{ArgSpec::oneOf({"off", "on"})},
                            nullptr,
                            [](Runner& r, const Args& a) {
                              Autoplay& bot = r.game().bot();
                              if (a.on(0)) bot.resetLevel();
                              bot.setEnabled(a.on(0));
                            },
                            false});
}

}  // namespace tz
