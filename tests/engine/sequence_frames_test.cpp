#include "engine/sequence_frames.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <set>
#include <vector>

using namespace tz;

// Frames given back are handed out again; frames alive at once never share bytes, however
// many there are; every frame sits on a cache line of its own, the big ones too.
TEST(SequenceFrames, ReusedWhenGivenBackAndNeverSharedWhileAlive) {
  void* first = takeSequenceFrame(100);
  giveBackSequenceFrame(first, 100);
  void* again = takeSequenceFrame(120);  // the same size class
  EXPECT_EQ(again, first);
  giveBackSequenceFrame(again, 120);

  for (size_t bytes : {size_t(1), size_t(64), size_t(200), size_t(5000)}) {
    std::vector<unsigned char*> alive;
    for (int i = 0; i < 100; ++i) {  // past a block's worth
      auto* f = static_cast<unsigned char*>(takeSequenceFrame(bytes));
      EXPECT_EQ(reinterpret_cast<uintptr_t>(f) % 64, 0u);
      std::memset(f, i, bytes);
      alive.push_back(f);
    }
    std::set<unsigned char*> distinct(alive.begin(), alive.end());
    EXPECT_EQ(distinct.size(), alive.size());
    for (int i = 0; i < 100; ++i) {
      EXPECT_EQ(alive[i][0], i) << bytes;
      EXPECT_EQ(alive[i][bytes - 1], i) << bytes;
    }
    for (auto* f : alive) giveBackSequenceFrame(f, bytes);
  }
}
