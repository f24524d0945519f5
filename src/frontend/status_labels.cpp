#include "frontend/status_labels.h"

#include <string>

#include "engine/prefs.h"
#include "engine/registry.h"
#include "engine/ui.h"
#include "engine/world.h"
#include "state/keys.h"

namespace tz {

static Registrar<totalCash> regTotalCash("totalCash");
static Registrar<ACHI> regACHI("ACHI");

void totalCash::update() {
  if (cashTotal) cashTotal->text = "CASH :" + std::to_string(world().prefs().get(keys::kTotalCash));
}

void ACHI::refresh() {
  if (achievement) achievement->text = std::to_string(world().prefs().get(keys::kCompletedScore));
}

}  // namespace tz
