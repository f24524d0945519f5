#include "platform/ui_list.h"

#include <gtest/gtest.h>

namespace tz {
namespace {

// A list that gets shorter and grows again (a panel closes, a bar comes back) takes its
// items back with their text buffers; the copy into a kept list does the same.
TEST(UiListStorage, ShrinkingAndGrowingKeepsTheTextBuffers) {
  std::vector<UiItem> items, spare;
  resizeKeeping(items, 3, spare);
  const std::string line(150, 'x');
  for (auto& it : items) it.text = line;
  const char* last = items[2].text.data();
  resizeKeeping(items, 1, spare);
  EXPECT_EQ(items.size(), 1u);
  resizeKeeping(items, 3, spare);
  EXPECT_EQ(items[2].text.data(), last);

  UiList from, to;
  std::vector<UiItem> toSpare;
  from.screenW = 640;
  from.touchControls = true;
  resizeKeeping(from.items, 2, spare);
  from.items[1].text = line;
  copyKeeping(to, from, toSpare);
  const char* kept = to.items[1].text.data();
  from.items.pop_back();
  copyKeeping(to, from, toSpare);
  from.items.emplace_back().text = line;
  copyKeeping(to, from, toSpare);
  EXPECT_EQ(to.items[1].text.data(), kept);
  EXPECT_EQ(to.items[1].text, line);
  EXPECT_EQ(to.screenW, 640);
  EXPECT_TRUE(to.touchControls);
}

}  // namespace
}  // namespace tz
