#pragma once
// The rules the leaderboard service owns: what a name may hold, which scores count, and the
// reply text the game parses ("name|score\n" per row, best first).
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tzlb {

inline constexpr int kMaxRows = 100;      // rows in any reply
inline constexpr int kMaxNameChars = 15;  // the game's input field limit
inline constexpr int64_t kDefaultMaxScore = 1'000'000;
inline constexpr size_t kMaxTargetBytes = 1024;  // request target; longer is refused with 414

struct Entry {
  std::string name;
  int64_t score = 0;
  bool operator==(const Entry&) const = default;
};

// '+' is a space and "%xx" a byte; a '%' that starts no valid pair stays as it is.
// Inline, so code that only decodes names needs no storage libraries.
inline std::string decodeSegment(std::string_view s) {
  auto hex = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '+') {
      out += ' ';
    } else if (s[i] == '%' && i + 2 < s.size() && hex(s[i + 1]) >= 0 && hex(s[i + 2]) >= 0) {
      out += static_cast<char>(hex(s[i + 1]) * 16 + hex(s[i + 2]));
      i += 2;
    } else {
      out += s[i];
    }
  }
  return out;
}

// Cut to kMaxNameChars characters; '|', line breaks and other control characters become '_',
// and bytes that are not UTF-8 become '?', so a stored name can never forge a field or a row.
std::string cleanName(std::string_view raw);

// Decimal digits with an optional leading minus; nullopt when it is not a number at all.
std::optional<int64_t> parseScore(std::string_view s);

std::string formatRows(const std::vector<Entry>& rows);

// Takes time set by the length of a (the request's), not by where a first differs from b,
// so answer times do not leak the code.
bool sameSecret(std::string_view a, std::string_view b);

}  // namespace tzlb
