#pragma once
#include <string>
#include <vector>

#include "engine/component.h"

namespace tz {

class adspromo;

// The other titles panel: one card per row of the store links (`adspromo`), its "Get"
// button bound to openLink with the row's key; cards beyond the rows are hidden.
class MoreGamesList : public Component {
 public:
  static void describe(auto& b) {
    b.field("promo", &MoreGamesList::promo)
        .field("cards", &MoreGamesList::cards)
        .field("titles", &MoreGamesList::titles);
  }
  adspromo* promo = nullptr;
  GameObject* cards = nullptr;
  // Shown names, by row; a row without one shows its key.
  std::vector<std::string> titles;

  void create() override;
};

}  // namespace tz
