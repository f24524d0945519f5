#include "frontend/settings_apply.h"

#include "engine/prefs.h"
#include "engine/registry.h"
#include "engine/world.h"
#include "frameworks/shooter/orbit_camera.h"
#include "state/platform_keys.h"
#include "state/platform_settings.h"

namespace tz {

static Registrar<SettingsApply> reg("SettingsApply");

void SettingsApply::create() { apply(); }
void SettingsApply::update() { apply(); }

void SettingsApply::apply() {
  const float fov = settingValue(world().prefs(), platform_keys::kFieldOfView);
  if (fov == fov_) return;
  fov_ = fov;
  for (auto* cam : world().findComponents<shooter::OrbitCamera>()) {
    cam->fieldOfView = fov;
    // While aiming the zoom holds; the new base shows when the aim ends.
    if (!cam->hasAimOffsets()) cam->resetFov();
  }
}

}  // namespace tz
