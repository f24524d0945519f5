#pragma once
#include <vector>

#include "engine/component.h"

namespace tz {

class LeaderBoardSample;

// The screen around the leaderboard's drawing pass: while the pass draws ("gameover" 10
// and a state set by a button in this run) its backdrop shows, also before the first
// reply, so "(loading...)" reads on it, and the panels that would lie under the list
// are put away until it goes.
class LeaderboardScreen : public Component {
 public:
  static void describe(auto& b) {
    b.field("board", &LeaderboardScreen::board)
        .field("backdrop", &LeaderboardScreen::backdrop)
        .field("cover", &LeaderboardScreen::cover);
  }
  LeaderBoardSample* board = nullptr;
  GameObject* backdrop = nullptr;
  std::vector<GameObject*> cover;
  void update() override;

 private:
  std::vector<GameObject*> hidden_;
  bool on_ = false;
};

}  // namespace tz
