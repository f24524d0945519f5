#pragma once
#include "frameworks/adnet/networks.h"

namespace tz {

class World;

// The world's ad networks. A headless world's networks answer only when a script
// tells them to, so runs stay deterministic.
adnet::AdNetworks& adNetworks(World& world);

}  // namespace tz
