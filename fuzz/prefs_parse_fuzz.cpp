// Arbitrary bytes as a preference file: parsing must never crash, and whatever it
// accepts must come back identical through serialize and parse.
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "engine/prefs.h"

namespace {

bool same(const tz::Prefs::Value& a, const tz::Prefs::Value& b) {
  if (a.index() != b.index()) return false;
  if (auto* f = std::get_if<float>(&a))  // bitwise: NaN and -0 must survive too
    return std::bit_cast<uint32_t>(*f) == std::bit_cast<uint32_t>(std::get<float>(b));
  return a == b;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  std::string why;
  auto parsed = tz::Prefs::parse(text, &why);
  if (!parsed) return 0;
  auto again = tz::Prefs::parse(tz::Prefs::serialize(*parsed));
  if (!again || again->size() != parsed->size()) std::abort();
  for (auto& [key, value] : *parsed) {
    auto it = again->find(key);
    if (it == again->end() || !same(value, it->second)) std::abort();
  }
  return 0;
}
