#include "board.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <thread>
#include <vector>

namespace tzlb {
namespace {

// Many threads submitting the same few names at once land in shared batches: each name
// must still end with the best score any of them sent, and no reply may pass the row limit.
TEST(LeaderboardBoard, ConcurrentRepeatsKeepEachNamesBest) {
  Board board;
  std::vector<std::thread> threads;
  std::vector<size_t> longest(16);
  for (int t = 0; t < 16; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 200; ++i) {
        std::string reply =
            board.submit("n" + std::to_string((t + i) % 150), (t * 7919 + i * 104729) % 100000);
        longest[t] = std::max<size_t>(longest[t], std::count(reply.begin(), reply.end(), '\n'));
      }
    });
  }
  for (auto& th : threads) th.join();
  std::map<std::string, int64_t> best;
  for (int t = 0; t < 16; ++t)
    for (int i = 0; i < 200; ++i) {
      auto& b = best["n" + std::to_string((t + i) % 150)];
      b = std::max<int64_t>(b, (t * 7919 + i * 104729) % 100000);
    }
  std::vector<std::pair<int64_t, std::string>> want;
  for (auto& [n, s] : best) want.emplace_back(-s, n);
  std::sort(want.begin(), want.end());
  std::string expected;
  for (size_t i = 0; i < size_t(kMaxRows); ++i)
    expected += want[i].second + "|" + std::to_string(-want[i].first) + "\n";
  EXPECT_EQ(board.list(), expected);
  EXPECT_EQ(*std::max_element(longest.begin(), longest.end()), size_t(kMaxRows));
}

TEST(LeaderboardBoard, ClosedBoardRefusesAndKeepsWhatItHad) {
  Board board;
  board.add("ace", 9);
  board.close();
  EXPECT_THROW(board.submit("bee", 1), StoreError);
  EXPECT_EQ(board.list(), "ace|9\n");
}

}  // namespace
}  // namespace tzlb
