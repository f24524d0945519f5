#include "app/cover_spot.h"

#include <gtest/gtest.h>

namespace {

using namespace tz;

// Walls 3 m long and 1 m deep lying across the z axis; the foes to the north (+z).
CoverWall wallAt(vec3 centre) { return {centre, {0, 0, 1}, {1, 0, 0}, {3, 1.1f, 1}}; }

TEST(CoverSpot, BehindTheNearestUsefulWall) {
  struct Case {
    const char* what;
    std::vector<CoverWall> walls;
    vec3 from;
    float health;
    vec3 foes;
    bool found;
    vec3 spot;
  };
  const vec3 north{0, 0, 20}, east{20, 0, 0};
  const Case cases[] = {
      {"the south face, away from the foes",
       {wallAt({0, 0, 0})},
       {0, 0, -6},
       100,
       north,
       true,
       {0, 0, -1.05f}},
      {"of two, the one nearer the player",
       {wallAt({8, 0, 0}), wallAt({-2, 0, 0})},
       {-2, 0, -6},
       100,
       north,
       true,
       {-2, 0, -1.05f}},
      {"a wall among the foes covers from nobody", {wallAt({0, 0, 18})}, {0, 0, -6}, 100, north, false, {}},
      {"hurt: a wall 10 m off is not worth the walk", {wallAt({0, 0, 4})}, {0, 0, -6}, 40, north, false, {}},
      {"hurt: one a few steps off is",
       {wallAt({0, 0, 4}), wallAt({0, 0, -2})},
       {0, 0, -6},
       40,
       north,
       true,
       {0, 0, -3.05f}},
      // Foes to the east: the wall's end faces them.
      {"the face turned from foes at the side",
       {wallAt({0, 0, 0})},
       {-6, 0, 0},
       100,
       east,
       true,
       {-2.05f, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CoverChoice out;
    ASSERT_EQ(chooseCoverSpot(c.walls, c.from, c.foes, c.health, out), c.found);
    if (c.found) {
      EXPECT_LT(glm::distance(out.spot, c.spot), 1e-4f);
    }
  }
}

TEST(CoverSpot, AWallStillCoversWhileTheFoesAreBeyondIt) {
  const vec3 spot{0, 0, -1.05f}, wall{0, 0, 0};
  EXPECT_TRUE(stillCovers(spot, wall, {3, 0, 20}));
  EXPECT_FALSE(stillCovers(spot, wall, {0, 0, -15}));  // they came round behind
  EXPECT_FALSE(stillCovers(spot, wall, {20, 0, -1.05f}));
}

}  // namespace
