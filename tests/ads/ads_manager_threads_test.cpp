// Ad-network events raised on several threads at once reach the ad service's handlers
// on the main thread, each exactly once.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>

#include "ads/ad_networks.h"
#include "ads/ads_manager.h"
#include "support/test_world.h"

namespace tz {
namespace {

using adnet::AdKind;
using adnet::NetworkEvent;

TEST(AdsThreads, EventsFromManyThreadsRunHandlersOnMainThreadOnce) {
  test::TestWorld tw;
  tw.load(R"({"objects": [{"name": "Ads", "components": [{"class": "AdsManager"}]}]})");
  tw.frames(1);
  AdsManager* ads = AdsManager::Instance();
  ASSERT_NE(ads, nullptr);
  ads->initKelmoInterstitial("i");
  ads->requestRewardBasedVideo("r");
  auto& net = adNetworks(tw.w());

  const auto mainId = std::this_thread::get_id();
  std::atomic<int> offMain{0};
  adnet::RewardBasedVideoAd::Instance(tw.w()).OnAdLoaded +=
      [&](adnet::RewardBasedVideoAd&, const adnet::EventArgs&) {
        if (std::this_thread::get_id() != mainId) ++offMain;
      };

  constexpr int kThreads = 6, kEach = 300;
  std::atomic<bool> go{false};
  std::atomic<int> done{0};
  std::vector<std::thread> workers;
  for (int t = 0; t < kThreads; ++t)
    workers.emplace_back([&, t] {
      while (!go) std::this_thread::yield();
      for (int i = 0; i < kEach; ++i) {
        NetworkEvent e;
        e.kind = (t % 2) ? AdKind::Rewarded : AdKind::Interstitial;
        e.type = (i % 3 == 0) ? NetworkEvent::Type::FailedToLoad : NetworkEvent::Type::Loaded;
        e.message = "m";
        net.raise(e);
      }
      ++done;
    });
  go = true;
  // Frames keep draining while the workers raise.
  while (done < kThreads) tw.frames(1);
  for (auto& w : workers) w.join();
  tw.frames(1);

  auto& log = tw.app.logLines();
  int perKind = (kThreads / 2) * kEach;
  int failed = (kThreads / 2) * ((kEach + 2) / 3);
  EXPECT_EQ(std::count(log.begin(), log.end(), "HandleRewardBasedVideoLoaded event received."),
            perKind - failed);
  EXPECT_EQ(
      std::count(log.begin(), log.end(), "HandleRewardBasedVideoFailedToLoad event received with message: m"),
      failed);
  EXPECT_EQ(offMain, 0);
  // No pending show: the interstitial loads were answered without a show.
  EXPECT_EQ(net.shows(AdKind::Interstitial), 0);
}

TEST(AdsThreads, PendingShowTakesFirstOfConcurrentLoads) {
  test::TestWorld tw;
  tw.load(R"({"objects": [{"name": "Ads", "components": [{"class": "AdsManager"}]}]})");
  tw.frames(1);
  AdsManager* ads = AdsManager::Instance();
  ads->initKelmoInterstitial("i");
  ads->showInterstitial();
  auto& net = adNetworks(tw.w());
  std::vector<std::thread> workers;
  for (int t = 0; t < 4; ++t)
    workers.emplace_back([&] {
      for (int i = 0; i < 50; ++i) {
        NetworkEvent e;
        e.kind = AdKind::Interstitial;
        e.type = NetworkEvent::Type::Loaded;
        net.raise(e);
      }
    });
  for (auto& w : workers) w.join();
  tw.frames(1);
  EXPECT_EQ(net.shows(AdKind::Interstitial), 1);
  EXPECT_FALSE(ads->showingKelmoInterstitial);
}

}  // namespace
}  // namespace tz
