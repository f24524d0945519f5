// The sound service and the repeating player.
#include "audio/bgsoundscript.h"

#include <gtest/gtest.h>

#include "support/test_world.h"

namespace tz {
namespace {

const char* kServiceScene = R"({"objects": [{"name": "Sound", "components": [
  {"class": "AudioSource"},
  {"class": "Bgsoundscript", "impact": "sounds/click.wav", "failedsound": "sounds/defeat.wav"}]}]})";

TEST(AudioSoundService, FirstInstanceServesEveryLaterScene) {
  test::TestWorld tw;
  EXPECT_EQ(Bgsoundscript::Instance(), nullptr);  // before any: requests have no effect
  auto first = tw.load(kServiceScene);
  tw.frames(1);
  Bgsoundscript* service = Bgsoundscript::Instance();
  ASSERT_NE(service, nullptr);
  EXPECT_TRUE(first[0]->survivesLoads());

  tw.w().clearSceneObjects();  // what a scene replacement does
  auto second = tw.load(kServiceScene);
  tw.frames(1);
  EXPECT_EQ(Bgsoundscript::Instance(), service);
  EXPECT_TRUE(second[0]->destroyed());
  tw.frames(1);
  EXPECT_EQ(tw.w().roots().size(), 1u);

  service->clickSoundPlay();
  service->clickSoundPlay();        // overlapping one-shots: both play
  service->completedSoundPlayed();  // empty clip: nothing
  EXPECT_EQ(tw.audio.playCount(service->impact), 2);
  EXPECT_EQ(tw.audio.plays().size(), 2u);
}

TEST(AudioSoundService, ServiceWithoutAudioSourcePlaysNothing) {
  test::TestWorld tw;
  tw.load(
      R"({"objects": [{"name": "S", "components": [{"class": "Bgsoundscript", "impact": "sounds/click.wav"}]}]})");
  tw.frames(1);
  ASSERT_NE(Bgsoundscript::Instance(), nullptr);
  Bgsoundscript::Instance()->clickSoundPlay();
  EXPECT_TRUE(tw.audio.plays().empty());
}

TEST(AudioRepeatingPlayer, PlaysAt5Then25And45AndHoldsWhilePaused) {
  test::TestWorld tw;
  auto roots = tw.load(R"({"objects": [{"name": "R", "components": [
    {"class": "AudioSource"}, {"class": "Bgsoundscripttt", "impactbg": "sounds/ambient_wind.wav"}]}]})");
  auto* rep = roots[0]->getComponent<Bgsoundscripttt>();
  auto plays = [&] { return tw.audio.playCount(rep->impactBg); };
  tw.frames(1);  // created in this frame, at game time 1/60
  tw.frames(299);
  EXPECT_EQ(plays(), 0);
  tw.frames(1);
  EXPECT_EQ(plays(), 1);  // 5 s
  tw.frames(600);
  EXPECT_EQ(plays(), 1);
  tw.w().clock().setTimeScale(0);  // 30 s of pause between two repeats
  tw.frames(1800);
  EXPECT_EQ(plays(), 1);
  tw.w().clock().setTimeScale(1);
  tw.frames(600);
  EXPECT_EQ(plays(), 2);  // 25 s of game time
  tw.frames(1200);
  EXPECT_EQ(plays(), 3);  // 45 s
  tw.w().destroy(roots[0]);
  tw.frames(2400);
  EXPECT_EQ(plays(), 3);
}

}  // namespace
}  // namespace tz
