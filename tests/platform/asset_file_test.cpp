// A sound named as WAV is read from its Ogg sibling only where the WAV itself is missing,
// and the asset lookups (exists, file) see the same file.
#include "platform/asset_file.h"

#include <gtest/gtest.h>

#include "engine/assets.h"
#include "support/temp_assets.h"

namespace tz {
namespace {

TEST(AssetFile, AWavThatIsMissingIsReadFromItsOggSibling) {
  test::TempAssets dir({{"sounds/plain.wav", "RIFF"},
                        {"sounds/packed.ogg", "OggS"},
                        {"sounds/both.wav", "RIFF"},
                        {"sounds/both.ogg", "OggS"},
                        {"textures/t.ogg", "OggS"}});
  Assets assets(dir.root);
  struct Case {
    const char* rel;
    const char* file;  // relative to the root
    bool exists;
  } cases[] = {
      {"sounds/plain.wav", "sounds/plain.wav", true}, {"sounds/packed.wav", "sounds/packed.ogg", true},
      {"sounds/both.wav", "sounds/both.wav", true},   {"sounds/none.wav", "sounds/none.wav", false},
      {"textures/t.png", "textures/t.png", false},  // only sounds have a second form
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.rel);
    EXPECT_EQ(assetFile(dir.root, c.rel), dir.root / c.file);
    EXPECT_EQ(assets.file(c.rel), dir.root / c.file);
    EXPECT_EQ(assets.exists(c.rel), c.exists);
  }
}

}  // namespace
}  // namespace tz
