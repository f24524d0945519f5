#include "frontend/leaderboard_text.h"

#include <array>
#include <cstring>

namespace tz {

namespace {

constexpr std::array<bool, 256> makeEscapeTable() {
  std::array<bool, 256> t{};
  for (int b = 0; b < 256; ++b) t[b] = b < 32 || b > 126;
  for (unsigned char c : std::string_view("@&;:<=>?\"'/\\!#%+$,{}|^[]`")) t[c] = true;
  return t;
}
constexpr std::array<bool, 256> kEscape = makeEscapeTable();

// Next non-empty field of [p, end) separated by '|', or an empty view when none is left.
std::string_view nextField(const char*& p, const char* end) {
  while (p < end) {
    const char* bar = static_cast<const char*>(std::memchr(p, '|', end - p));
    const char* stop = bar ? bar : end;
    std::string_view field(p, stop - p);
    p = bar ? bar + 1 : end;
    if (!field.empty()) return field;
  }
  return {};
}

}  // namespace

std::string escapeLeaderboardName(const std::string& utf8) {
  static constexpr char kHex[] = "0123456789abcdef";
  // "." and ".." as a whole segment are removed or climb a level on the way to the
  // service, taking "add-pipe" with them: such a name must not read as dots.
  if (utf8 == ".") return "%2e";
  if (utf8 == "..") return "%2e%2e";
  std::string out;
  out.reserve(utf8.size() * 3);
  for (unsigned char c : utf8) {
    if (c == ' ') {
      out += '+';
    } else if (kEscape[c]) {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 0xf];
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

std::vector<std::pair<std::string_view, std::string_view>> parseLeaderboardReply(std::string_view body,
                                                                                 size_t maxRows) {
  std::vector<std::pair<std::string_view, std::string_view>> rows;
  const char* p = body.data();
  const char* end = p + body.size();
  while (p < end && rows.size() < maxRows) {
    const char* lf = static_cast<const char*>(std::memchr(p, '\n', end - p));
    const char* lineEnd = lf ? lf : end;
    const char* q = p;
    std::string_view name = nextField(q, lineEnd);
    if (!name.empty()) {
      std::string_view score = nextField(q, lineEnd);
      if (!score.empty()) rows.emplace_back(name, score);
    }
    p = lf ? lf + 1 : end;
  }
  return rows;
}

}  // namespace tz
