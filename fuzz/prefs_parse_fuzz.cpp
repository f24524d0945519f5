// Arbitrary bytes as a preference file: parsing must never crash, and whatever it
// accepts must come back identical through serialize and parse. The same bytes as a
// key and a text of a store: whatever the game stores, its saved file must read back
// (a file that does not would be set aside as damaged, and the progress with it).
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
  {
    tz::Prefs::Map m;
    m.emplace(std::string(text), tz::Prefs::Value(std::in_place_type<std::string>, std::string(text)));
    m.emplace("n", tz::Prefs::Value(std::in_place_type<int32_t>, static_cast<int32_t>(size)));
    auto back = tz::Prefs::parse(tz::Prefs::serialize(m));
    if (!back || back->size() != m.size()) std::abort();
  }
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
