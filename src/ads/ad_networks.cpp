#include "ads/ad_networks.h"

#include "backends/headless/headless_input.h"
#include "engine/world.h"

namespace tz {

adnet::AdNetworks& adNetworks(World& world) {
  bool fresh = world.findSystem<adnet::AdNetworks>() == nullptr;
  auto& n = world.system<adnet::AdNetworks>();
  if (fresh && dynamic_cast<HeadlessInput*>(&world.input())) n.setManual(true);
  return n;
}

}  // namespace tz
