// In a crowd, a figure far from the camera is posed every other frame, over both frames'
// time, so that its walk keeps the pace of a figure posed every frame.
#include "level/character_anim.h"

#include <gtest/gtest.h>

#include "engine/animator.h"
#include "engine/render.h"
#include "support/test_world.h"

namespace tz {
namespace {

TEST(CharacterAnimation, AFarFigureOfACrowdIsPosedEveryOtherFrameAtTheSamePace) {
  test::TestWorld t;
  World& w = t.w();
  t.mainCamera();
  auto figure = [&](vec3 at) {
    GameObject* o = w.createObject("Figure");
    o->setLocalPosition(at);
    o->addComponent<Animator>()->velocity = vec3(0, 0, 1.5f);
    return o->addComponent<CharacterAnimation>();
  };
  CharacterAnimation* near = figure({0, 0, 5});
  CharacterAnimation* far = figure({0, 0, 40});
  for (int i = 0; i < 64; ++i) figure({float(i), 0, -10});  // the rest of the crowd
  t.frames(1);

  int posed = 0;
  for (int f = 0; f < 20; ++f) {
    const float before = far->phase();
    t.frames(1);
    if (far->phase() == before) continue;
    ++posed;
    EXPECT_NEAR(far->phase(), near->phase(), 1e-4f) << "frame " << f;
  }
  EXPECT_EQ(posed, 10);
}

}  // namespace
}  // namespace tz
