#pragma once
#include <string>
#include <vector>

#include "engine/component.h"

namespace tz {

// Store links to the maker's other titles: a button passes a key, the matching row's
// page opens. The rows (keys[i] with addresses[i]) come from the settings file.
class adspromo : public Component {
 public:
  static void describe(auto& b) {
    b.field("keys", &adspromo::keys)
        .field("addresses", &adspromo::addresses)
        .op("openlink", &adspromo::openLink);
  }
  std::vector<std::string> keys;
  std::vector<std::string> addresses;

  void openLink(const std::string& btn);
};

// Web pages only: a settings value is outside input, so nothing else is handed to the system.
bool isWebAddress(const std::string& url);

}  // namespace tz
