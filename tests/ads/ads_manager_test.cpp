// The ad service, the ad start-up, the start panel and the store links on a bare world.
#include "ads/ads_manager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <nlohmann/json.hpp>

#include "ads/ad_initialize.h"
#include "ads/ad_networks.h"
#include "ads/adspromo.h"
#include "engine/scene_service.h"
#include "engine/settings.h"
#include "frameworks/adnet/core.h"
#include "state/selected_level.h"
#include "support/test_world.h"

namespace tz {
namespace {

using adnet::AdKind;
using adnet::AdPosition;
using adnet::AdSize;
using adnet::BannerSlotState;

// The service sits before the start-up here, so tests that load this scene find the service's
// object at index 0. The single-letter ids let a test tell which setting reached which ad client.
const char* kServiceScene = R"({"objects": [
  {"name": "Ads", "components": [{"class": "AdsManager"}]},
  {"name": "Init", "components": [{"class": "adInitialize", "BannerId": "b", "InterstitialId": "i",
                                   "tarvoid": "t", "kelmoRewardedVideo": "r"}]}]})";

int count(const std::vector<std::string>& lines, const std::string& line) {
  return static_cast<int>(std::count(lines.begin(), lines.end(), line));
}

TEST(AdsService, CallsWithoutServiceOrClientsDoNothing) {
  test::TestWorld tw;
  EXPECT_EQ(AdsManager::Instance(), nullptr);
  // The start-up with no ad service: no set-up, and none later in the run.
  tw.load(R"({"objects": [{"name": "Init", "components": [{"class": "adInitialize"}]}]})");
  tw.frames(40);
  EXPECT_FALSE(adInitialize::initializeOnce);
  EXPECT_EQ(tw.prefs.getInt("completNext"), 20);
  EXPECT_EQ(tw.w().findSystem<adnet::AdNetworks>(), nullptr);

  // A service with nothing set up: every operation is a no-op.
  AdsManager* a = tw.w().createObject("Ads")->addComponent<AdsManager>();
  tw.frames(1);
  ASSERT_EQ(AdsManager::Instance(), a);
  a->showBannerTopLeft();
  a->hideBannerMedium();
  a->showInterstitial();
  a->showKelmo();
  a->showRewardBasedVideo();
  a->showTarvoAds();
  a->showRewardedTarvo();
  tw.frames(2);
  EXPECT_FALSE(a->showingKelmoInterstitial);
  auto& net = adNetworks(tw.w());
  EXPECT_EQ(net.loads(AdKind::Interstitial), 0);
  EXPECT_EQ(net.loads(AdKind::Rewarded), 0);
  EXPECT_EQ(tw.app.logLines().size(), 0u);
}

TEST(AdsService, InstanceFoundBeforeCreationStaysAndSetUpRunsInOrder) {
  test::TestWorld tw;
  // The start-up's creation step comes first and reaches the service through Instance.
  auto objs = tw.load(R"({"objects": [
    {"name": "Init", "components": [{"class": "adInitialize", "BannerId": "b", "InterstitialId": "i",
                                     "tarvoid": "t", "kelmoRewardedVideo": "r"}]},
    {"name": "Ads", "components": [{"class": "AdsManager"}]}]})");
  tw.frames(1);
  AdsManager* a = objs[1]->getComponent<AdsManager>();
  EXPECT_EQ(AdsManager::Instance(), a);
  EXPECT_TRUE(a->created());
  EXPECT_FALSE(objs[1]->destroyed());
  EXPECT_TRUE(objs[1]->survivesLoads());
  EXPECT_TRUE(AdsManager::bannerAtLeft);

  // Seven banners in the set-up order, then the interstitial, second network, rewarded.
  auto& core = adNetworks(tw.w()).core();
  std::vector<std::pair<AdPosition, AdSize>> want = {{AdPosition::BottomLeft, AdSize::MediumRectangle},
                                                     {AdPosition::TopLeft, AdSize::Banner},
                                                     {AdPosition::TopRight, AdSize::Banner},
                                                     {AdPosition::BottomLeft, AdSize::Banner},
                                                     {AdPosition::BottomRight, AdSize::Banner},
                                                     {AdPosition::Bottom, AdSize::Banner},
                                                     {AdPosition::Top, AdSize::Banner}};
  ASSERT_EQ(core.banners.size(), want.size());
  for (size_t i = 0; i < want.size(); ++i) {
    EXPECT_EQ(core.banners[i]->position, want[i].first) << i;
    EXPECT_EQ(core.banners[i]->size, want[i].second) << i;
    EXPECT_EQ(core.banners[i]->unit, "b");
  }
  ASSERT_EQ(core.interstitials.size(), 1u);
  EXPECT_EQ(core.interstitials[0]->unit, "i");
  EXPECT_EQ(core.banners.back()->id + 1, core.interstitials[0]->id);
  EXPECT_EQ(core.tarvo.gameId, "t");
  EXPECT_FALSE(core.tarvo.testMode);
  EXPECT_EQ(a->rewardedVideoId, "r");
}

TEST(AdsService, SecondServiceInLaterSceneRemovesItself) {
  test::TestWorld tw;
  auto first = tw.load(kServiceScene);
  tw.frames(40);
  AdsManager* a = AdsManager::Instance();
  ASSERT_NE(a, nullptr);
  auto& net = adNetworks(tw.w());
  a->showInterstitial();  // pending: must survive the second copy
  tw.frames(1);
  int interstitialLoads = net.loads(AdKind::Interstitial);

  tw.w().clearSceneObjects();
  auto later = tw.load(kServiceScene);
  tw.frames(40);
  EXPECT_TRUE(later[0]->destroyed());
  EXPECT_EQ(AdsManager::Instance(), a);
  EXPECT_FALSE(first[0]->destroyed());
  EXPECT_TRUE(a->showingKelmoInterstitial);
  EXPECT_EQ(net.loads(AdKind::Interstitial), interstitialLoads);
  EXPECT_EQ(net.bannerSlot(AdPosition::TopLeft, AdSize::Banner), BannerSlotState::Shown);
  EXPECT_EQ(net.bannerSlot(AdPosition::BottomLeft, AdSize::MediumRectangle), BannerSlotState::Shown);
  EXPECT_EQ(adNetworks(tw.w()).core().banners.size(), 7u);

  // The first service still answers its network.
  net.completeInterstitial();
  tw.frames(1);
  EXPECT_EQ(net.shows(AdKind::Interstitial), 1);
  EXPECT_FALSE(a->showingKelmoInterstitial);
}

TEST(AdsService, LaterStartUpOnlySetsTimeScale) {
  test::TestWorld tw;
  tw.load(kServiceScene);
  tw.frames(40);
  auto& net = adNetworks(tw.w());
  AdsManager::Instance()->hideBannerTopLeft();
  tw.prefs.setInt("completNext", 0);
  tw.w().clock().setTimeScale(0);
  tw.load(R"({"objects": [{"name": "Init2", "components": [{"class": "adInitialize", "BannerId": "x"}]}]})");
  tw.frames(60);
  EXPECT_DOUBLE_EQ(tw.w().clock().timeScale(), 1.0);
  EXPECT_EQ(net.core().banners.size(), 7u);
  EXPECT_EQ(net.loads(AdKind::Interstitial), 1);
  EXPECT_EQ(net.loads(AdKind::Rewarded), 1);
  EXPECT_EQ(tw.prefs.getInt("completNext"), 0);
  EXPECT_EQ(net.bannerSlot(AdPosition::TopLeft, AdSize::Banner), BannerSlotState::Hidden);
}

// A delay counted in game time never ends while the time scale is 0. The banner can appear only
// because the start-up sets the scale running again: it is still hidden after 30 frames and shown
// after 31, about half a second at 60 frames a second.
TEST(AdsService, FirstStartUpWhilePausedRunsBannerDelayInGameTime) {
  test::TestWorld tw;
  tw.w().clock().setTimeScale(0);
  tw.load(kServiceScene);
  tw.frames(30);
  auto& net = adNetworks(tw.w());
  EXPECT_EQ(net.bannerSlot(AdPosition::TopLeft, AdSize::Banner), BannerSlotState::Hidden);
  tw.frames(1);
  EXPECT_EQ(net.bannerSlot(AdPosition::TopLeft, AdSize::Banner), BannerSlotState::Shown);
}

TEST(AdsService, RewardAgainstStoredProgress) {
  struct Case {
    int level, progress;
    int wantProgress, wantNext;
    bool loadsMenu;
  };
  for (const Case& c : {Case{2, 5, 5, 0, false}, Case{5, 5, 5, 10, true}, Case{7, 3, 7, 10, true}}) {
    SCOPED_TRACE(testing::Message() << "level " << c.level << " progress " << c.progress);
    test::TestWorld tw;
    ASSERT_EQ(tw.w().scenes().readBuildList(), "");
    tw.load(kServiceScene);
    tw.frames(1);
    auto& net = adNetworks(tw.w());
    SelectedLevel::value() = c.level;
    tw.prefs.setInt("levels0", c.progress);
    tw.prefs.setInt("nxtcalled", 10);
    net.completeRewarded();
    tw.frames(1);
    AdsManager::Instance()->showRewardBasedVideo();
    tw.frames(1);
    net.reward(10.0, "coins");
    tw.frames(1);  // the handler runs in this frame
    EXPECT_EQ(count(tw.app.logLines(), "HandleRewardBasedVideoRewarded event received for 10 coins"), 1);
    EXPECT_EQ(tw.prefs.getString("GetReward"), "true");
    EXPECT_EQ(tw.prefs.getInt("levels0"), c.wantProgress);
    EXPECT_EQ(tw.prefs.getInt("nxtcalled"), c.wantNext);
    tw.frames(24);
    EXPECT_FALSE(tw.w().scenes().pending());
    tw.frames(1);
    EXPECT_EQ(tw.w().scenes().pending(), c.loadsMenu);
  }
}

TEST(AdsService, SecondNetworkResultLogsAndReward) {
  struct Case {
    adnet::ShowResult result;
    std::vector<std::string> wantLog;
    int wantNext;
  };
  const Case cases[] = {
      {adnet::ShowResult::Finished, {"Finished"}, 10},
      {adnet::ShowResult::Skipped, {"Skipped", "No award given. Result was :: Skipped"}, -1},
      {adnet::ShowResult::Failed, {"Failed", "No award given. Result was :: Failed"}, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(adnet::showResultName(c.result));
    test::TestWorld tw;
    tw.load(kServiceScene);
    tw.frames(1);
    auto& net = adNetworks(tw.w());
    tw.prefs.setInt("nxtcalled", -1);
    net.setTarvoReady(true);
    tw.frames(1);
    AdsManager::Instance()->showRewardedTarvoAds();
    size_t before = tw.app.logLines().size();
    net.tarvoResult(c.result);
    tw.frames(1);
    std::vector<std::string> got(tw.app.logLines().begin() + before, tw.app.logLines().end());
    EXPECT_EQ(got, c.wantLog);
    EXPECT_EQ(tw.prefs.getInt("nxtcalled"), c.wantNext);
  }
}

TEST(AdsService, ServiceGoneBeforeEventsArrive) {
  test::TestWorld tw;
  auto objs = tw.load(kServiceScene);
  tw.frames(1);
  auto& net = adNetworks(tw.w());
  net.setTarvoReady(true);
  net.completeRewarded();
  tw.frames(1);
  AdsManager::Instance()->showRewardedTarvoAds();
  tw.w().destroy(objs[0]);
  tw.frames(1);
  EXPECT_EQ(AdsManager::Instance(), nullptr);
  size_t before = tw.app.logLines().size();
  net.tarvoResult(adnet::ShowResult::Finished);
  net.completeRewarded();
  tw.frames(2);
  EXPECT_EQ(tw.app.logLines().size(), before);
}

TEST(AdsStartPanel, ButtonForSixSecondsMediumHiddenAtThree) {
  test::TestWorld tw;
  tw.load(kServiceScene);
  auto objs = tw.load(R"({"objects": [
    {"name": "Start", "active": false},
    {"name": "Panel", "components": [{"class": "startpanels", "startbtn": "Start"}]}]})");
  tw.frames(1);
  EXPECT_TRUE(objs[0]->activeSelf());
  auto& net = adNetworks(tw.w());
  tw.frames(60);  // the start-up's banner set, medium rectangle included
  EXPECT_EQ(net.bannerSlot(AdPosition::BottomLeft, AdSize::MediumRectangle), BannerSlotState::Shown);
  tw.frames(60);
  AdsManager::Instance()->showBannerMedium();  // shown again in between
  tw.frames(58);
  EXPECT_EQ(net.bannerSlot(AdPosition::BottomLeft, AdSize::MediumRectangle), BannerSlotState::Shown);
  tw.frames(2);
  EXPECT_EQ(net.bannerSlot(AdPosition::BottomLeft, AdSize::MediumRectangle), BannerSlotState::Hidden);
  EXPECT_EQ(net.bannerSlot(AdPosition::TopLeft, AdSize::Banner), BannerSlotState::Shown);
  tw.frames(178);
  EXPECT_TRUE(objs[0]->activeSelf());
  tw.frames(2);
  EXPECT_FALSE(objs[0]->activeSelf());
}

TEST(AdsStoreLinks, OpensOnlyExactKeysWithWebAddresses) {
  test::TestWorld tw;
  auto objs = tw.load(R"json({"objects": [{"name": "Promo", "components": [{"class": "adspromo",
    "keys": ["alpha", "beta", "gamma", "delta", "", "omega"],
    "addresses": ["https://s.example/store/apps/details?id=a", "http://s.example/store/apps/details?id=b",
                  "javascript:alert(1)", "file:///etc/passwd", "https://s.example/store/apps/details?id=e",
                  "https://s.example/store/apps/details?id=o p"]}]}]})json");
  auto* promo = objs[0]->getComponent<adspromo>();
  struct Case {
    const char* key;
    const char* opened;  // null: nothing
  };
  const Case cases[] = {{"alpha", "https://s.example/store/apps/details?id=a"},
                        {"beta", "http://s.example/store/apps/details?id=b"},
                        {"Alpha", nullptr},
                        {" alpha", nullptr},
                        {"alpha ", nullptr},
                        {"", nullptr},
                        {"gamma", nullptr},
                        {"delta", nullptr},
                        {"omega", nullptr},
                        {"zeta", nullptr}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    size_t before = tw.app.openedUrls().size();
    promo->openLink(c.key);
    ASSERT_EQ(tw.app.openedUrls().size(), before + (c.opened ? 1 : 0));
    if (c.opened) {
      EXPECT_EQ(tw.app.openedUrls().back(), c.opened);
    }
  }
  EXPECT_TRUE(tw.app.logLines().empty());
}

TEST(AdsStoreLinks, ShippedRowsAreSixDistinctStorePages) {
  std::ifstream in(std::string(TZ_SOURCE_ASSETS) + "/settings/default.json");
  ASSERT_TRUE(in);
  auto j = nlohmann::json::parse(in)["adspromo"];
  auto keys = j["keys"].get<std::vector<std::string>>();
  auto addresses = j["addresses"].get<std::vector<std::string>>();
  ASSERT_EQ(keys.size(), 6u);
  ASSERT_EQ(addresses.size(), 6u);
  std::sort(keys.begin(), keys.end());
  // std::unique only drops equal neighbours, hence the sort before it. Getting the old end back
  // means that no key occurs twice.
  EXPECT_EQ(std::unique(keys.begin(), keys.end()), keys.end());
  for (auto& a : addresses) {
    EXPECT_TRUE(isWebAddress(a)) << a;
    EXPECT_NE(a.find("/store/apps/details?id="), std::string::npos) << a;
  }
}

}  // namespace
}  // namespace tz
