#include "level/back_key_press.h"

#include "engine/registry.h"
#include "engine/ui.h"
#include "engine/world.h"

namespace tz {

static Registrar<BackKeyPress> reg("BackKeyPress");

void BackKeyPress::update() {
  Input& in = world().input();
  if (in.cameBack() && onReturn) onReturn->press();
  if (!in.backPressed()) return;
  for (Button* b : buttons)
    if (b && b->press()) return;
}

}  // namespace tz
