#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "engine/component.h"
#include "engine/run_static.h"
#include "platform/gui.h"

namespace tz {

class InputField;

enum class gameState { waiting = 0, running = 1, enterscore = 2, leaderboard = 3 };

// Sends the name and the stored score to the web leaderboard and draws the list it
// answers with, while "gameover" is 10: a ranked table of rank, name and score.
class LeaderBoardSample : public Component {
 public:
  static void describe(auto& b) {
    b.field("PRIVATEURL", &LeaderBoardSample::privateUrl)
        .secret()
        .field("PUBLICURL", &LeaderBoardSample::publicUrl)
        .secret()
        .field("defaultName", &LeaderBoardSample::defaultName)
        .field("bgload", &LeaderBoardSample::bgLoad)
        .field("bgloadcup", &LeaderBoardSample::bgLoadCup)
        .field("maininput", &LeaderBoardSample::mainInput)
        .op("getsignin", &LeaderBoardSample::getSignIn)
        .op("savebtn", &LeaderBoardSample::saveBtn)
        .op("savebtnLeaderboard", &LeaderBoardSample::saveBtnLeaderboard)
        .op("backedbtn", &LeaderBoardSample::backedBtn);
  }
  // Rows drawn at most, and characters shown of a field: a reply of any size stays bounded.
  static constexpr size_t kMaxRows = 100;
  static constexpr size_t kMaxFieldChars = 48;
  // Shown under the list (or in place of "(loading...)") after a save the board did not take.
  static constexpr const char* kUnreachableLine = "(board not reachable: try SAVE again)";

  // Deployment settings; the private address is never written to the log.
  std::string privateUrl = "http://127.0.0.1:8123/lb/0000000000000000000000-000000000000000000000";
  std::string publicUrl = "http://127.0.0.1:8123/lb/public";
  std::string defaultName = "Player";

  GuiStyle guiStyle;
  int totalScore = 0;
  std::string playerName = defaultName;
  std::string playername = defaultName;
  std::string highScores;
  static inline RunStatic<bool> oneTimed{false};

  GameObject* bgLoad = nullptr;
  GameObject* bgLoadCup = nullptr;
  InputField* mainInput = nullptr;
  gameState gs = gameState::waiting;

  void create() override;
  void update() override;
  void drawGui() override;

  void getSignIn();
  void saveBtn();
  void saveBtnLeaderboard();
  void backedBtn();
  Sequence AddScoreWithPipe();

  // Rows of the list that fit on a screen this high under the header, above the
  // backdrop's buttons.
  static size_t rowsThatFit(int screenW, int screenH);

  // The request address for a name and a score.
  std::string scoreAddress(const std::string& name, int score) const;

 private:
  void fallBackToDefaultName();
  void showBackdrops(bool on) const;
  const std::vector<std::pair<std::string, std::string>>& rows();

  // Rows of highScores, parsed again only when a reply (or another text) replaced it.
  std::vector<std::pair<std::string, std::string>> rows_;
  uint64_t replies_ = 0, parsedReply_ = 0;
  size_t parsedSize_ = 0;
  // The last save ended without a list: no answer, or an error status.
  bool unreachable_ = false;
};

}  // namespace tz
