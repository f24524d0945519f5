// Reply bodies come from the network: the parser must stay inside the buffer and
// return only non-empty fields free of separators.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "frontend/leaderboard_text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view body(reinterpret_cast<const char*>(data), size);
  size_t maxRows = size ? data[0] % 64 : 0;
  auto rows = tz::parseLeaderboardReply(body, maxRows);
  if (rows.size() > maxRows) std::abort();
  for (auto [name, score] : rows) {
    for (std::string_view f : {name, score}) {
      if (f.empty() || f.find('|') != f.npos || f.find('\n') != f.npos) std::abort();
      if (f.data() < body.data() || f.data() + f.size() > body.data() + body.size()) std::abort();
    }
  }
  return 0;
}
