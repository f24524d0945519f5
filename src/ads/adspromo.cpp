#include "ads/adspromo.h"

#include <algorithm>
#include <cctype>

#include "engine/registry.h"
#include "engine/world.h"

namespace tz {

static Registrar<adspromo> reg("adspromo");

bool isWebAddress(const std::string& url) {
  auto startsWith = [&](const std::string& scheme) {
    if (url.size() <= scheme.size()) return false;
    for (size_t i = 0; i < scheme.size(); ++i)
      if (std::tolower(static_cast<unsigned char>(url[i])) != scheme[i]) return false;
    return true;
  };
  if (!startsWith("http://") && !startsWith("https://")) return false;
  return std::none_of(url.begin(), url.end(), [](char c) {
    auto u = static_cast<unsigned char>(c);
    // Refuses spaces, control characters and DEL; bytes from 0x80 up pass.
    return u <= 0x20 || u == 0x7f;
  });
}

void adspromo::openLink(const std::string& btn) {
  // Every row is compared; the keys differ, so at most one page opens.
  size_t rows = std::min(keys.size(), addresses.size());
  for (size_t i = 0; i < rows; ++i)
    if (!keys[i].empty() && keys[i] == btn && isWebAddress(addresses[i])) world().app().openUrl(addresses[i]);
}

}  // namespace tz
