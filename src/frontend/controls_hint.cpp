#include "frontend/controls_hint.h"

#include "engine/prefs.h"
#include "engine/registry.h"
#include "engine/ui.h"
#include "engine/world.h"
#include "state/platform_settings.h"

namespace tz {

static Registrar<ControlsHint> reg("ControlsHint");

const std::string& ControlsHint::textFor(InputKind kind) const { return byDevice(kind, keys, touch, pad); }

void ControlsHint::create() {
  if (!label) label = gameObject().getComponent<Label>();
  written_ = false;
  update();
}

void ControlsHint::update() {
  if (!label) return;
  const InputKind kind = hintDevice(world().prefs(), world().input());
  if (alive(after) && after->activeInHierarchy()) {
    // Kept up to date, its time starting only once it shows.
    if (label->text != textFor(kind)) label->text = textFor(kind);
    label->enabled = false;
    written_ = false;
    return;
  }
  const double now = world().clock().gameTime();
  if (!written_ || kind != shown_) {
    shown_ = kind;
    written_ = true;
    shownAt_ = now;
    label->text = textFor(kind);
    label->enabled = true;
  }
  if (showFor > 0 && label->enabled && now - shownAt_ >= showFor) label->enabled = false;
}

}  // namespace tz
