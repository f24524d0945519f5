/*
 * Checks the two text halves of the leaderboard exchange: escaping a player name for a request,
 * and splitting a reply body into rows of two fields. The escape tests compare whole outputs from
 * a table, then sweep the printable bytes so that one missing from the table still has its class
 * checked. The reply tests go through parse() where they compare contents, and call
 * tz::parseLeaderboardReply directly where the row limit, the sizes or the addresses of the
 * returned views matter.
 */
#include "frontend/leaderboard_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Rows = std::vector<std::pair<std::string, std::string>>;

// Copies each pair of views into owned strings, so the rows can be compared with the literal
// tables and no longer depend on body.
Rows parse(std::string_view body, size_t maxRows = 100) {
  Rows out;
  for (auto [a, b] : tz::parseLeaderboardReply(body, maxRows)) out.emplace_back(a, b);
  return out;
}

TEST(LeaderboardEscape, Table) {
  struct Case {
    std::string in, out;
  };
  // Strings that hold a zero byte are built with an explicit length, since a plain literal would
  // end at the first zero.
  const Case cases[] = {
      {"", ""},
      {"red fox", "red+fox"},
      {"a b/c", "a+b%2fc"},
      {"  ", "++"},
      {"100%", "100%25"},
      {"a+b", "a%2bb"},
      {"say \"hi\" it's", "say+%22hi%22+it%27s"},
      {"back\\slash", "back%5cslash"},
      {"Zo\xc3\xab", "Zo%c3%ab"},
      {"\xe5\x90\x8d\xe5\x89\x8d", "%e5%90%8d%e5%89%8d"},
      {std::string("\x01\t\n\x1f\x7f", 5), "%01%09%0a%1f%7f"},
      {std::string("a\0b", 3), "a%00b"},
      {"@&;:<=>?\"'/\\!#%+$,{}|^[]`",
       "%40%26%3b%3a%3c%3d%3e%3f%22%27%2f%5c%21%23%25%2b%24%2c%7b%7d%7c%5e%5b%5d%60"},
      {"-_.~*()", "-_.~*()"},
      {"AZaz09", "AZaz09"},
      // A whole name of dots would be a dot segment that clients and servers remove.
      {".", "%2e"},
      {"..", "%2e%2e"},
      {"...", "..."},
      {". .", ".+."},
  };
  for (const auto& c : cases) EXPECT_EQ(tz::escapeLeaderboardName(c.in), c.out) << c.in;
}

TEST(LeaderboardEscape, EveryPrintableByteOutsideTheListPassesThrough) {
  const std::string reserved = "@&;:<=>?\"'/\\!#%+$,{}|^[]`";
  // The sweep starts at 33 because the space, 32, turns into a plus sign and fits neither class
  // below.
  for (int b = 33; b <= 126; ++b) {
    if (b == '.') continue;  // alone, it is a dot segment (table above)
    std::string in(1, static_cast<char>(b));
    std::string got = tz::escapeLeaderboardName(in);
    // A listed byte grows to a percent sign and two hex digits, hence size 3.
    if (reserved.find(static_cast<char>(b)) == std::string::npos)
      EXPECT_EQ(got, in) << b;
    else
      EXPECT_EQ(got.size(), 3u) << b;
  }
}

TEST(LeaderboardReply, LinesAndFields) {
  struct Case {
    const char* what;
    std::string body;
    Rows rows;
  };
  const Case cases[] = {
      {"three lines, trailing LF", "ann|40\nbob|35\ncy|5\n", {{"ann", "40"}, {"bob", "35"}, {"cy", "5"}}},
      {"no trailing LF", "ann|40\nbob|35", {{"ann", "40"}, {"bob", "35"}}},
      {"empty lines dropped", "\n\nann|40\n\n\nbob|35\n\n", {{"ann", "40"}, {"bob", "35"}}},
      {"empty third field", "ann|40|\n", {{"ann", "40"}}},
      {"empty fields before and between", "||ann|||40|x|y\n", {{"ann", "40"}}},
      {"extra fields ignored", "ann|40|2024-01-01|extra\n", {{"ann", "40"}}},
      {"one field skipped", "lonely\nann|40\n|only|\n", {{"ann", "40"}}},
      {"CR kept as part of the line", "ann|40\r\n", {{"ann", "40\r"}}},
      {"empty body", "", {}},
      {"only separators", "|||\n\n|\n", {}},
      {"binary bytes", std::string("\x00\xff|\x01\x80\n", 6), {{std::string("\x00\xff", 2), "\x01\x80"}}},
  };
  for (const auto& c : cases) EXPECT_EQ(parse(c.body), c.rows) << c.what;
}

TEST(LeaderboardReply, HugeLineWithoutLineFeed) {
  std::string body(2'000'000, 'n');
  body += "|";
  body += std::string(1'000'000, '9');
  auto rows = tz::parseLeaderboardReply(body, 10);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].first.size(), 2'000'000u);
  EXPECT_EQ(rows[0].second.size(), 1'000'000u);
}

TEST(LeaderboardReply, BoundedByMaxRowsAndViewsPointIntoBody) {
  std::string body;
  for (int i = 0; i < 50; ++i) body += "p" + std::to_string(i) + "|" + std::to_string(i) + "\n";
  auto rows = tz::parseLeaderboardReply(body, 7);
  ASSERT_EQ(rows.size(), 7u);
  EXPECT_EQ(rows[6].first, "p6");
  // The view's address lies within body's own buffer, so body must outlive the rows.
  EXPECT_GE(rows[6].first.data(), body.data());
  EXPECT_LT(rows[6].first.data(), body.data() + body.size());
  EXPECT_TRUE(tz::parseLeaderboardReply(body, 0).empty());
}

}  // namespace
