#include "engine/environment.h"

#include "engine/registry.h"

namespace tz {

static Registrar<Environment> regEnvironment("Environment");
static Registrar<PointLight> regPointLight("PointLight");

}  // namespace tz
