// The scene music: starts with its scene, runs on into a scene with the same piece,
// follows the stored music volume.
#include "audio/music_player.h"

#include <gtest/gtest.h>

#include "state/platform_keys.h"
#include "support/test_world.h"

namespace tz {
namespace {

std::string scene(const char* piece, float volume) {
  // The first raw string ends with the quote that opens the piece's name and the next begins with
  // the one that closes it. The name is not escaped, so it must hold no quotes or backslashes.
  return std::string(R"({"objects": [{"name": "Music", "components": [{"class": "MusicPlayer", "music": ")") +
         piece + R"(", "volume": )" + std::to_string(volume) + "}]}]}";
}

TEST(MusicPlayer, PlaysItsPieceAndKeepsItAcrossScenesWithTheSamePiece) {
  test::TestWorld tw;
  tw.load(scene("music/menu_theme.ogg", 0.6f));
  tw.frames(1);
  const AudioClip* menu = tw.audio.music();
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(menu->path(), "music/menu_theme.ogg");
  EXPECT_FLOAT_EQ(tw.audio.musicVolume(), 0.6f);

  tw.w().clearSceneObjects();
  tw.load(scene("music/menu_theme.ogg", 0.6f));
  tw.frames(1);
  EXPECT_EQ(tw.audio.music(), menu);

  tw.w().clearSceneObjects();
  tw.load(scene("music/level_loop.ogg", 0.5f));
  tw.frames(1);
  EXPECT_EQ(tw.audio.music()->path(), "music/level_loop.ogg");
}

// The settings reach the music through the mixer's buses, also while it plays, and the
// level's pause holds it.
TEST(MusicPlayer, HeardThroughTheMusicBusAndHeldWhileTheClockStands) {
  test::TestWorld tw;
  tw.prefs.set(platform_keys::kMusicVolume, 0.5f);
  tw.load(scene("music/menu_theme.ogg", 0.8f));
  tw.frames(1);
  EXPECT_FLOAT_EQ(tw.audio.musicHeard(), 0.4f);
  tw.prefs.set(platform_keys::kMasterVolume, 0.5f);
  tw.frames(1);
  EXPECT_FLOAT_EQ(tw.audio.musicHeard(), 0.2f);
  tw.prefs.set(platform_keys::kMasterVolume, 0.0f);
  tw.frames(1);
  EXPECT_EQ(tw.audio.musicHeard(), 0.0f);

  tw.prefs.set(platform_keys::kMasterVolume, 1.0f);
  tw.w().clock().setTimeScale(0);
  tw.frames(1);
  EXPECT_TRUE(tw.audio.musicPaused());
  EXPECT_EQ(tw.audio.musicHeard(), 0.0f);
  tw.w().clock().setTimeScale(1);
  tw.frames(1);
  EXPECT_FALSE(tw.audio.musicPaused());
  EXPECT_FLOAT_EQ(tw.audio.musicHeard(), 0.4f);
}

}  // namespace
}  // namespace tz
