/*
 * Polls the panels each frame; one that is dead or under an inactive parent counts as down.
 */
#include "level/in_play_marker.h"

#include "engine/registry.h"
#include "engine/world.h"

namespace tz {

static Registrar<InPlayMarker> reg("InPlayMarker");

void InPlayMarker::update() {
  if (!alive(marker)) return;
  bool panelUp = false;
  for (GameObject* p : panels) panelUp = panelUp || (alive(p) && p->activeInHierarchy());
  // Equal states mean the marker is out of step, so setActive runs only on a change.
  if (marker->activeSelf() == panelUp) marker->setActive(!panelUp);
}

}  // namespace tz
