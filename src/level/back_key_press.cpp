/*
 * Asks for the back key every frame and hands it to the button's own press().
 */
#include "level/back_key_press.h"

#include "engine/registry.h"
#include "engine/ui.h"
#include "engine/world.h"

namespace tz {

static Registrar<BackKeyPress> reg("BackKeyPress");

void BackKeyPress::update() {
  if (button && world().input().backPressed()) button->press();
}

}  // namespace tz
