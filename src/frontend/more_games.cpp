/*
 * Fills ready-made cards once, at creation, by matching child index to row in the promo's lists. A
 * card without a row or with an empty key is hidden, and its text and button stay untouched.
 */
#include "frontend/more_games.h"

#include <algorithm>
#include <cctype>

#include "ads/adspromo.h"
#include "engine/registry.h"
#include "engine/ui.h"

namespace tz {

static Registrar<MoreGamesList> reg("MoreGamesList");

namespace {
std::string upper(std::string s) {
  for (auto& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
  return s;
}
}  // namespace

void MoreGamesList::create() {
  if (!alive(cards)) return;
  // The shorter list decides: 3 keys and 2 addresses make 2 rows. A null promo makes none, which
  // also guards the promo accesses below.
  const size_t rows = promo ? std::min(promo->keys.size(), promo->addresses.size()) : 0;
  for (size_t i = 0; i < cards->children().size(); ++i) {
    GameObject* card = cards->child(i);
    const bool used = i < rows && !promo->keys[i].empty();
    card->setActive(used);
    if (!used) continue;
    if (auto* t = card->findChildPath("Title"))
      if (auto* l = t->getComponent<Label>()) l->text = i < titles.size() ? titles[i] : upper(promo->keys[i]);
    if (auto* g = card->findChildPath("Get"))
      if (auto* b = g->getComponent<Button>()) b->onClick = Binding{promo, "openlink", promo->keys[i]};
  }
}

}  // namespace tz
