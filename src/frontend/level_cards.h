#pragma once
#include <vector>

#include "engine/component.h"

namespace tz {

class Label;

// The victory card's score line: what this attempt added and the new total, from the
// stored score ("Completedscore") at the level's start and now.
class VictoryScore : public Component {
 public:
  static void describe(auto& b) { b.field("label", &VictoryScore::label); }
  Label* label = nullptr;
  void create() override;
  void update() override;

 private:
  int start_ = 0, shown_ = -1;
};

// The level briefing: the level number and how many targets it holds.
class BriefingText : public Component {
 public:
  static void describe(auto& b) { b.field("title", &BriefingText::title).field("body", &BriefingText::body); }
  Label* title = nullptr;
  Label* body = nullptr;
  void create() override;
};

// What shows only while the level is played: the play HUDs (and with them the marker
// that asks for the on-screen controls) give way while a card (pause, victory, defeat,
// settings) covers the level; the briefing goes for good when one comes.
class PlayHud : public Component {
 public:
  static void describe(auto& b) {
    b.field("huds", &PlayHud::huds).field("briefing", &PlayHud::briefing).field("cards", &PlayHud::cards);
  }
  std::vector<GameObject*> huds;
  GameObject* briefing = nullptr;
  std::vector<GameObject*> cards;
  void update() override;
};

}  // namespace tz
