#include "state/boot.h"

#include "engine/registry.h"
#include "engine/scene_service.h"
#include "engine/world.h"
#include "state/scene_names.h"

namespace tz {

static Registrar<splash> regSplash("splash");
static Registrar<loading> regLoading("loading");
static Registrar<firstpanel> regFirstPanel("firstpanel");
static Registrar<Destruct> regDestruct("Destruct");

void splash::create() {
  // Set before the wait, as a leftover scale would change how long four game seconds last.
  world().clock().setTimeScale(1);
  invoke("mainmenulevel", 4);
}

void splash::mainMenuLevel() { world().scenes().loadInBackground(scenes::kMainMenuFinal); }

void loading::mainMenu() { world().scenes().loadInBackground(scenes::kMainMenu); }

void Destruct::destroyCurrentPanel() { world().destroy(&gameObject()); }

}  // namespace tz
