#pragma once
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tz {

// Escapes a player name for the path segment of the score request: space -> '+',
// control/non-ASCII bytes and the service's reserved characters -> "%xx" (lowercase).
// A name of exactly "." or ".." has its dots escaped too, so it stays one path segment.
std::string escapeLeaderboardName(const std::string& utf8);

// Splits a service reply into (name, score) rows. Lines end at '\n' (a '\r' before it is
// kept as part of the line), fields are separated by '|'; empty lines and empty fields are
// dropped and only the first two fields of a line are kept. Lines with fewer than two
// fields are skipped. At most maxRows rows. The views point into body.
std::vector<std::pair<std::string_view, std::string_view>> parseLeaderboardReply(std::string_view body,
                                                                                 size_t maxRows);

}  // namespace tz
