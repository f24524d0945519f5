// A panel's sting: once each time the panel comes into view.
#include "audio/show_sound.h"

#include <gtest/gtest.h>

#include "support/test_world.h"

namespace tz {
namespace {

TEST(AudioShowSound, PlaysOnceEachTimeItsObjectIsShown) {
  test::TestWorld tw;
  GameObject* panel = tw.w().createObject("FailedPanel");
  panel->setActive(false);
  GameObject* card = tw.w().createObject("Card", panel);
  auto* s = card->addComponent<ShowSound>();
  s->clip = tw.w().assets().clip("sounds/defeat.wav");
  s->volume = 0.7f;
  tw.frames(10);
  EXPECT_TRUE(tw.audio.plays().empty()) << "hidden from the start";
  panel->setActive(true);
  tw.frames(30);
  ASSERT_EQ(tw.audio.plays().size(), 1u);
  EXPECT_FALSE(tw.audio.plays()[0].placed);
  EXPECT_FLOAT_EQ(tw.audio.plays()[0].volume, 0.7f);
  panel->setActive(false);
  tw.frames(1);
  panel->setActive(true);
  tw.frames(5);
  EXPECT_EQ(tw.audio.playCount(s->clip), 2);
  // Paused, the panel stays in view: no repeat.
  tw.w().clock().setTimeScale(0);
  tw.frames(5);
  EXPECT_EQ(tw.audio.playCount(s->clip), 2);
}

}  // namespace
}  // namespace tz
