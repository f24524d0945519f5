#include "frontend/leaderboard.h"

#include <algorithm>
#include <memory>

#include "ads/ads_manager.h"
#include "engine/prefs.h"
#include "engine/registry.h"
#include "engine/ui.h"
#include "engine/world.h"
#include "frontend/leaderboard_text.h"
#include "platform/ui_list.h"
#include "state/keys.h"
#include "state/platform_keys.h"

namespace tz {

static Registrar<LeaderBoardSample> regLeaderBoardSample("LeaderBoardSample");

namespace {
AdsManager* ads() { return AdsManager::Instance(); }
const Color kHeaderYellow{1.0f, 0.9215686f, 0.0156863f, 1.0f};
const Color kRowWhite{0.94f, 0.96f, 0.98f, 1.0f};

// The header and rows use the width rule of the header, held to a height share so a
// wide window still shows a useful number of rows.
int rowFontPx(int w, int h) { return std::max(1, std::min(w / 28, h / 18)); }
}  // namespace

size_t LeaderBoardSample::rowsThatFit(int w, int h) {
  // The area starts at 0.19 of the height under a header row; the backdrop ends at 0.86,
  // above the bottom banners, with its buttons (74 units) inside.
  const float rowPx = float(rowFontPx(w, h)) * 1.3f;
  const float free = float(h) * (0.86f - 0.19f) - 74 * uiScale(float(w), float(h)) - float(w / 28) * 1.3f;
  return free > rowPx ? std::min(kMaxRows, size_t(free / rowPx)) : 0;
}

void LeaderBoardSample::create() {
  oneTimed = true;
  playerName = defaultName;
  playername = defaultName;
  showBackdrops(false);
  Prefs& p = world().prefs();
  if (!p.has(keys::kCompletedScore)) p.set(keys::kCompletedScore, 0);
  // "savename" follows the field every frame, so the name to come back to is kept apart.
  if (mainInput && mainInput->text().empty() && p.has(platform_keys::kLeaderboardName))
    mainInput->setText(p.get(platform_keys::kLeaderboardName));
}

void LeaderBoardSample::showBackdrops(bool on) const {
  if (alive(bgLoad)) bgLoad->setActive(on);
  if (alive(bgLoadCup)) bgLoadCup->setActive(on);
}

void LeaderBoardSample::fallBackToDefaultName() {
  Prefs& p = world().prefs();
  p.set(keys::kSaveName, defaultName);
  playerName = p.get(keys::kSaveName);
}

void LeaderBoardSample::update() {
  Prefs& p = world().prefs();
  totalScore = p.get(keys::kCompletedScore);
  if (mainInput) mainInput->characterLimit = 15;
  static const std::string kNone;
  const std::string& typed = mainInput ? mainInput->text() : kNone;
  // Storing an empty text and then the default name ends in the same place; one write
  // keeps the store from being marked changed in every frame.
  p.set(keys::kSaveName, typed.empty() ? defaultName : typed);
  playerName = p.get(keys::kSaveName);
  if (playerName.empty()) fallBackToDefaultName();
}

void LeaderBoardSample::getSignIn() { gs = gameState::enterscore; }

void LeaderBoardSample::saveBtn() {
  if (mainInput && !mainInput->text().empty())
    world().prefs().set(platform_keys::kLeaderboardName, mainInput->text());
  world().prefs().set(keys::kGameOver, keys::kFlagOn);
  startSequence(AddScoreWithPipe());
  gs = gameState::leaderboard;
  if (auto* a = ads()) a->showBannerTopRight();
  if (auto* a = ads()) a->showBannerBottomRight();
  if (auto* a = ads()) a->hideBannerBottomCenter();
  if (auto* a = ads()) a->hideBannerBottomLeft();
  if (auto* a = ads()) a->hideBannerTopCenter();
  if (auto* a = ads()) a->hideBannerMedium();
  if (auto* a = ads()) a->hideBannerTopLeft();
}

void LeaderBoardSample::saveBtnLeaderboard() { saveBtn(); }

void LeaderBoardSample::backedBtn() {
  world().prefs().set(keys::kGameOver, 0);
  showBackdrops(false);
  if (auto* a = ads()) a->showMenuBanners();
}

std::string LeaderBoardSample::scoreAddress(const std::string& name, int score) const {
  return privateUrl + "/add-pipe/" + escapeLeaderboardName(name) + "/" + std::to_string(score);
}

Sequence LeaderBoardSample::AddScoreWithPipe() {
  std::shared_ptr<HttpRequest> req = world().http().get(scoreAddress(playerName, totalScore));
  auto replied = waitUntil([req] { return req->done; });
  co_await replied;
  // An error page is no list: only a success answer replaces the shown one. A body cut
  // at the client's size cap still counts; only what fits is drawn.
  unreachable_ = req->status < 200 || req->status >= 300;
  if (!unreachable_) {
    highScores = req->body;
    ++replies_;
  }
}

const std::vector<std::pair<std::string, std::string>>& LeaderBoardSample::rows() {
  if (parsedReply_ != replies_ || parsedSize_ != highScores.size()) {
    rows_.clear();
    for (auto [name, score] : parseLeaderboardReply(highScores, kMaxRows))
      rows_.emplace_back(utf8Prefix(std::string(name), kMaxFieldChars),
                         utf8Prefix(std::string(score), kMaxFieldChars));
    parsedReply_ = replies_;
    parsedSize_ = highScores.size();
  }
  return rows_;
}

void LeaderBoardSample::drawGui() {
  Prefs& p = world().prefs();
  if (p.get(keys::kGameOver) != keys::kFlagOn) return;
  if (playerName.empty()) fallBackToDefaultName();

  Gui& gui = world().gui();
  float w = static_cast<float>(gui.screenWidth()), h = static_cast<float>(gui.screenHeight());
  gui.beginArea(Rect{w * 0.031f, h * 0.19f, w * 0.55f, h});
  gui.beginVertical();
  if (gs == gameState::enterscore) {
    guiStyle.fontSize = gui.screenWidth() / 28;
    guiStyle.textColor = kHeaderYellow;
    gui.label("Toper of the Games are: " + std::to_string(p.get(keys::kCompletedScore)), guiStyle);
  }
  if (gs == gameState::leaderboard) {
    guiStyle.fontSize = gui.screenWidth() / 28;
    guiStyle.textColor = kHeaderYellow;
    gui.label("Toper of the Games are:", guiStyle);
    if (highScores.empty()) {
      gui.label(unreachable_ ? kUnreachableLine : "(loading...)", guiStyle);
    } else {
      showBackdrops(true);
      // Three fixed columns: rank, name, score on the right; rows beyond the screen are
      // left out rather than drawn over the buttons.
      const float areaW = w * 0.55f;
      GuiStyle rank{rowFontPx(int(w), int(h)), kHeaderYellow, areaW * 0.14f, 2};
      GuiStyle name{rank.fontSize, kRowWhite, areaW * 0.56f, 0};
      GuiStyle score{rank.fontSize, kHeaderYellow, areaW * 0.24f, 2};
      const size_t fit = rowsThatFit(int(w), int(h)) - (unreachable_ ? 1 : 0);
      size_t n = 0;
      for (auto& [who, points] : rows()) {
        if (n == fit) break;
        ++n;
        gui.beginHorizontal();
        gui.label(std::to_string(n) + ".", rank);
        gui.label(who, name);
        gui.label(points, score);
        gui.endHorizontal();
      }
      if (unreachable_) gui.label(kUnreachableLine, name);
    }
  }
  gui.endVertical();
  gui.endArea();
}

}  // namespace tz
