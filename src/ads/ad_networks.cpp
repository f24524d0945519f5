/*
 * Chooses manual mode only when the networks are first created, so later calls leave the mode
 * alone.
 */
#include "ads/ad_networks.h"

#include "engine/world.h"

namespace tz {

adnet::AdNetworks& adNetworks(World& world) {
  bool fresh = world.findSystem<adnet::AdNetworks>() == nullptr;
  auto& n = world.system<adnet::AdNetworks>();
  if (fresh && world.services().input && world.input().scripted()) n.setManual(true);
  return n;
}

}  // namespace tz
