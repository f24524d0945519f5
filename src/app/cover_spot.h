#pragma once
#include <vector>

#include "engine/math.h"

namespace tz {

// A wall the bot can crouch behind, as the level lays it out (a box: its centre, its
// level axes and its size along them).
struct CoverWall {
  vec3 centre{0}, forward{0, 0, 1}, right{1, 0, 0}, scale{1};
};

struct CoverChoice {
  vec3 spot{0}, wall{0};
};

// The spot just behind one of the walls, on its side away from the foes, that is nearest
// the player without straying far from the enemies. A wall in among the foes covers from
// nobody; hurt (health under 50), only a wall a few steps away is worth the walk under
// fire. False when no wall serves.
bool chooseCoverSpot(const std::vector<CoverWall>& walls, vec3 from, vec3 foes, float health,
                     CoverChoice& out);

// Whether the wall still stands between the spot and the foes.
bool stillCovers(vec3 spot, vec3 wall, vec3 foes);

}  // namespace tz
