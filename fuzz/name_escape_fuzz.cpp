// Any player name: its escaped form is one path segment of safe bytes, and the
// leaderboard service's decoder gives the name back exactly.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "frontend/leaderboard_text.h"
#include "tools/leaderboard_service.h"

namespace {

bool isHexLower(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string name(reinterpret_cast<const char*>(data), size);
  std::string e = tz::escapeLeaderboardName(name);
  if (e == "." || e == "..") std::abort();
  for (size_t i = 0; i < e.size(); ++i) {
    unsigned char c = e[i];
    if (c <= 32 || c > 126 || std::strchr("/?#\\\"'<>|{}^[]`", c)) std::abort();
    if (c == '%' && !(i + 2 < e.size() && isHexLower(e[i + 1]) && isHexLower(e[i + 2]))) std::abort();
  }
  if (tzlb::decodeSegment(e) != name) std::abort();
  return 0;
}
