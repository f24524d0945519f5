#include "frameworks/adnet/networks.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/settings.h"
#include "engine/world.h"
#include "frameworks/adnet/kelmo.h"
#include "frameworks/adnet/overlay.h"
#include "frameworks/adnet/tarvo.h"

using namespace tz;
using namespace tz::adnet;

namespace {

// A world whose networks wait for the control calls, as in a scripted run.
class AdNetFixture : public ::testing::Test {
 protected:
  AdNetFixture() : world_(Services{}, ".") {}
  // Set before any ad exists, so a load does not answer by itself while a test is counting events.
  void SetUp() override { net().setManual(true); }

  // The world holds one AdNetworks, created on first use, so each call here reaches the same
  // instance as the ads do.
  AdNetworks& net() { return world_.system<AdNetworks>(); }
  // Runs the posted events on the calling thread and returns how many there were; 0 therefore
  // proves that nothing had been posted.
  size_t drain() { return world_.mainQueue().drain(); }
  // Drains until cond holds; latency-mode answers arrive in real time.
  template <class F>
  bool drainUntil(F cond) {
    // An answer that never comes ends in a failed assertion after five seconds instead of a
    // hanging test.
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    // The condition is asked before the first sleep and again after each drain, since only a drain
    // can change what the handlers record.
    while (!cond()) {
      if (std::chrono::steady_clock::now() > end) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      drain();
    }
    return true;
  }

  World world_;
};

// Records every rewarded-video event by name, with the main thread checked on each.
struct RewardedLog {
  std::vector<std::string> events;
  // Taken when the log is made, so make it on the thread that drains.
  std::thread::id mainThread = std::this_thread::get_id();
  bool offThread = false;

  // The handlers keep a pointer to this log, so it has to stay in place for as long as the ad may
  // still raise events.
  void attach(RewardBasedVideoAd& ad) {
    auto note = [this](std::string what) {
      if (std::this_thread::get_id() != mainThread) offThread = true;
      events.push_back(std::move(what));
    };
    ad.onAdLoaded([note](RewardBasedVideoAd&, const EventArgs&) { note("loaded"); });
    ad.onAdFailedToLoad(
        [note](RewardBasedVideoAd&, const AdFailedToLoadEventArgs& a) { note("failed:" + a.Message); });
    ad.onAdOpening([note](RewardBasedVideoAd&, const EventArgs&) { note("opening"); });
    ad.onAdStarted([note](RewardBasedVideoAd&, const EventArgs&) { note("started"); });
    ad.onAdRewarded([note](RewardBasedVideoAd&, const Reward& r) {
      char buf[64];
      // %g drops trailing zeros: an amount of 10.0 reads "rewarded:10 coins".
      snprintf(buf, sizeof buf, "rewarded:%g %s", r.Amount, r.Type.c_str());
      note(buf);
    });
    ad.onAdClosed([note](RewardBasedVideoAd&, const EventArgs&) { note("closed"); });
  }
};

using Events = std::vector<std::string>;

}  // namespace

TEST_F(AdNetFixture, AdNetHandOverRunsHandlersOnlyInTheDrainOncePerEvent) {
  InterstitialAd ad(world_, "inter-1");
  int loaded = 0;
  std::thread::id where;
  ad.onAdLoaded([&](InterstitialAd& sender, const EventArgs&) {
    EXPECT_EQ(&sender, &ad);
    ++loaded;
    where = std::this_thread::get_id();
  });
  ad.loadAd(AdRequest{});
  // Zero here means that the load posted nothing at all, not merely that no handler ran.
  EXPECT_EQ(drain(), 0u) << "a manual load waits for its command";

  // Only posts the answer. The checks before the drain show that neither the handler nor
  // isLoaded() moves ahead of it.
  net().completeInterstitial();
  EXPECT_EQ(loaded, 0);
  EXPECT_FALSE(ad.isLoaded()) << "state changes with the event, on the main thread";
  drain();
  EXPECT_EQ(loaded, 1);
  EXPECT_EQ(where, std::this_thread::get_id());
  EXPECT_TRUE(ad.isLoaded());
  // The queue gives up an event when it runs it, so a second drain finds nothing to repeat.
  drain();
  EXPECT_EQ(loaded, 1);
}

TEST_F(AdNetFixture, AdNetManualRewardedVideoRunsItsSixEventsInOrder) {
  auto& rv = RewardBasedVideoAd::Instance(world_);
  EXPECT_EQ(&rv, &RewardBasedVideoAd::Instance(world_));
  RewardedLog log;
  log.attach(rv);

  // Two loads with no answer in between: both are counted, and the identifier of the later one is
  // the one kept.
  rv.loadAd(AdRequest{}, "rv-a");
  rv.loadAd(AdRequest{}, "rv-b");
  EXPECT_EQ(net().loads(AdKind::Rewarded), 2);
  EXPECT_EQ(net().lastRewardedId(), "rv-b");

  rv.show();  // nothing loaded yet
  EXPECT_EQ(net().shows(AdKind::Rewarded), 0);

  // A failure leaves the video able to load: the next answer fills it without another loadAd.
  net().failRewarded("No fill");
  drain();
  net().completeRewarded();
  drain();
  ASSERT_TRUE(rv.isLoaded());
  rv.show();
  // Changes inside show() itself, before the drain, so a second show in the same frame finds
  // nothing to use.
  EXPECT_FALSE(rv.isLoaded()) << "a shown video is used up";
  EXPECT_TRUE(net().fullScreenShowing());
  drain();
  net().reward(10.0, "coins");
  drain();
  net().closeRewarded();
  drain();

  EXPECT_EQ(log.events,
            (Events{"failed:No fill", "loaded", "opening", "started", "rewarded:10 coins", "closed"}));
  EXPECT_FALSE(log.offThread);
  EXPECT_EQ(net().shows(AdKind::Rewarded), 1);
  EXPECT_FALSE(net().fullScreenShowing());
}

TEST_F(AdNetFixture, AdNetEmptyIdentifierFailsWithoutAnyCommand) {
  RewardedLog log;
  log.attach(RewardBasedVideoAd::Instance(world_));
  InterstitialAd inter(world_, "");
  std::string interMessage;
  inter.onAdFailedToLoad(
      [&](InterstitialAd&, const AdFailedToLoadEventArgs& a) { interMessage = a.Message; });
  BannerView banner(world_, "", AdSize::Banner, AdPosition::TopLeft);

  // Even in manual mode the failure comes without a control call, because an empty identifier is
  // turned down before a network is asked.
  RewardBasedVideoAd::Instance(world_).loadAd(AdRequest{}, "");
  inter.loadAd(AdRequest{});
  banner.loadAd(AdRequest{});
  banner.show();
  drain();

  EXPECT_EQ(log.events, (Events{"failed:Invalid ad unit id"}));
  EXPECT_EQ(interMessage, "Invalid ad unit id");
  EXPECT_FALSE(inter.isLoaded());
  // The slot follows show() and hide(), while the overlay also needs a filled banner. Shown with
  // an empty overlay is therefore a valid state.
  EXPECT_EQ(net().bannerSlot(AdPosition::TopLeft, AdSize::Banner), BannerSlotState::Shown);
  EXPECT_TRUE(net().overlay().empty()) << "an unfilled banner draws nothing";
}

TEST_F(AdNetFixture, AdNetMisbehavingNetworkKeepsStateConsistent) {
  // Held by pointer so that the test can destroy it later, between an answer and its drain.
  auto inter = std::make_unique<InterstitialAd>(world_, "inter-1");
  int loaded = 0, closed = 0;
  inter->onAdLoaded([&](InterstitialAd&, const EventArgs&) { ++loaded; });
  inter->onAdClosed([&](InterstitialAd&, const EventArgs&) { ++closed; });

  // Commands before any load was asked for answer nothing.
  net().completeInterstitial();
  net().closeInterstitial();
  EXPECT_EQ(drain(), 0u);

  // Never answers: nothing loads, nothing shows.
  inter->loadAd(AdRequest{});
  // The load was asked for but not answered, so this show is ignored and not counted.
  inter->show();
  drain();
  EXPECT_EQ(loaded, 0);
  EXPECT_EQ(net().shows(AdKind::Interstitial), 0);

  // Answers twice: two events, each handled once; one show only.
  net().completeInterstitial();
  net().completeInterstitial();
  drain();
  EXPECT_EQ(loaded, 2);
  inter->show();
  inter->show();
  EXPECT_EQ(net().shows(AdKind::Interstitial), 1);

  // Closed twice in one frame, and once more with nothing showing: one close.
  net().closeInterstitial();
  net().closeInterstitial();
  drain();
  net().closeInterstitial();
  EXPECT_EQ(drain(), 0u);
  EXPECT_EQ(closed, 1);
  EXPECT_EQ(net().loads(AdKind::Interstitial), 1);

  // Rewards, closes and results with nothing showing raise nothing.
  RewardedLog log;
  log.attach(RewardBasedVideoAd::Instance(world_));
  net().reward(5, "gems");
  net().closeRewarded();
  net().tarvoResult(ShowResult::Finished);
  EXPECT_EQ(drain(), 0u);
  EXPECT_TRUE(log.events.empty());

  // An answer already on its way to an ad that is gone raises nothing.
  inter->loadAd(AdRequest{});
  net().completeInterstitial();
  // The answer is in the queue when its ad is destroyed. The drain must find the ad gone instead
  // of calling its handler, so loaded stays at 2.
  inter.reset();
  drain();
  EXPECT_EQ(loaded, 2);
}

TEST_F(AdNetFixture, AdNetTarvoReadinessAndResults) {
  Tarvo& tarvo = Tarvo::Instance(world_);
  std::vector<ShowResult> results;
  auto record = [&](ShowResult r) { results.push_back(r); };

  EXPECT_FALSE(net().tarvoInitialized());
  tarvo.initialize("game-7", false);
  // The test mode flag differs from the first call, so testMode() staying false proves that the
  // second call changed nothing.
  tarvo.initialize("other", true);  // ignored
  EXPECT_TRUE(net().tarvoInitialized());
  EXPECT_FALSE(tarvo.testMode());
  EXPECT_FALSE(tarvo.isReady());

  // The caller still gets its callback, so game code waiting on a result is not left hanging,
  // while the show count stays at 0.
  tarvo.show(record);  // not ready: reports Failed, shows nothing
  drain();
  EXPECT_EQ(results, (std::vector<ShowResult>{ShowResult::Failed}));
  EXPECT_EQ(net().shows(AdKind::Tarvo), 0);

  net().setTarvoReady(true);
  EXPECT_FALSE(tarvo.isReady()) << "readiness arrives with the next drain";
  drain();
  EXPECT_TRUE(tarvo.isReady());

  // Each result ends the showing it belongs to, once.
  for (ShowResult r : {ShowResult::Finished, ShowResult::Skipped, ShowResult::Failed}) {
    results.clear();
    // Has to be set again in each round, because a show uses up the readiness.
    net().setTarvoReady(true);
    drain();
    tarvo.show(record);
    EXPECT_TRUE(net().fullScreenShowing());
    EXPECT_FALSE(tarvo.isReady());
    net().tarvoResult(r);
    // Repeated before the drain: the first result ends the showing, and this one has none left to
    // belong to.
    net().tarvoResult(r);
    drain();
    EXPECT_EQ(results, std::vector<ShowResult>{r}) << showResultName(r);
    EXPECT_FALSE(net().fullScreenShowing());
  }
  EXPECT_EQ(net().shows(AdKind::Tarvo), 3);

  // The skip button of the overlay gives Skipped.
  results.clear();
  net().setTarvoReady(true);
  drain();
  tarvo.show(record);
  auto items = net().overlay();
  ASSERT_EQ(items.size(), 1u);
  auto buttons = fullScreenButtons(items[0], 1280, 720);
  ASSERT_EQ(buttons.size(), 1u);
  Rect skip = buttons[0].rect;
  // One pixel inside the button's top left corner is a hit. The window's own corner lies outside
  // it and gives the empty name.
  EXPECT_EQ(overlayButtonAt(items, 1280, 720, skip.x + 1, skip.y + 1), "skip");
  EXPECT_EQ(overlayButtonAt(items, 1280, 720, 1, 1), "");
  // Ignored, so the only result recorded comes from the skip that follows.
  net().pressOverlayButton("close");  // the video has no close button
  net().pressOverlayButton("skip");
  drain();
  EXPECT_EQ(results, (std::vector<ShowResult>{ShowResult::Skipped}));
}

TEST_F(AdNetFixture, AdNetBannerSlotsAndOverlay) {
  AdPosition pos;
  AdSize size;
  ASSERT_TRUE(AdNetworks::slotFromName("medium", pos, size));
  EXPECT_EQ(net().bannerSlot(pos, size), BannerSlotState::None);
  // An unknown slot name is reported through the return value.
  EXPECT_FALSE(AdNetworks::slotFromName("middle", pos, size));

  BannerView medium(world_, "b", AdSize::MediumRectangle, AdPosition::BottomLeft);
  auto topRight = std::make_unique<BannerView>(world_, "b", AdSize::Banner, AdPosition::TopRight);
  medium.loadAd(AdRequest{});
  topRight->loadAd(AdRequest{});
  EXPECT_EQ(net().loads(AdKind::Banner), 2);
  drain();  // scripted runs fill banners at once
  // Filled but still hidden until show(). A slot is picked by position and size together, so the
  // plain banner slot in the same corner stays None.
  EXPECT_EQ(net().bannerSlot(AdPosition::BottomLeft, AdSize::MediumRectangle), BannerSlotState::Hidden);
  EXPECT_EQ(net().bannerSlot(AdPosition::BottomLeft, AdSize::Banner), BannerSlotState::None);

  medium.show();
  topRight->show();
  topRight->hide();
  // Hiding and showing again must leave a single entry, which the overlay's count of two confirms.
  topRight->show();
  ASSERT_TRUE(AdNetworks::slotFromName("topRight", pos, size));
  EXPECT_EQ(net().bannerSlot(pos, size), BannerSlotState::Shown);

  auto items = net().overlay();
  ASSERT_EQ(items.size(), 2u);
  EXPECT_FALSE(net().fullScreenShowing());
  // A 1280x720 window is twice the 640x360 reference screen.
  for (auto& item : items) {
    // At twice the reference size, the 300x250 rectangle covers 600x500 and starts at y = 220 in
    // the bottom left corner, while the 320x50 banner covers 640x100 and starts at x = 640 along
    // the top edge.
    Rect r = bannerRect(item, 1280, 720);
    if (item.size == AdSize::MediumRectangle) {
      EXPECT_EQ(item.width, 300);
      EXPECT_EQ(r.x, 0);
      EXPECT_EQ(r.y, 720 - 500);
    } else {
      EXPECT_EQ(item.height, 50);
      EXPECT_EQ(r.x, 1280 - 640);
      EXPECT_EQ(r.y, 0);
    }
    EXPECT_EQ(item.network, "Kelmo");
  }
  AdOverlayItem centred;
  centred.position = AdPosition::Bottom;
  centred.width = 320;
  centred.height = 50;
  Rect c = bannerRect(centred, 1280, 720);
  // 320x50 becomes 640x100, centred at (1280 - 640) / 2 = 320 and resting on the bottom edge at
  // 720 - 100 = 620.
  EXPECT_EQ(c.x, 320);
  EXPECT_EQ(c.y, 620);

  // Destroying the view empties its slot even though the banner was showing.
  topRight.reset();
  EXPECT_EQ(net().bannerSlot(AdPosition::TopRight, AdSize::Banner), BannerSlotState::None);
}

TEST_F(AdNetFixture, AdNetLatencyModeAnswersByItself) {
  AdNetworkConfig c;
  c.latencySeconds = 0.01;
  c.interstitialSeconds = 0.02;
  c.rewardedSeconds = 0.02;
  c.rewardAmount = 3;
  c.rewardType = "lives";
  // Takes the place of the manual mode from SetUp, so from here on loads are answered and shows
  // end on the networks' own timing.
  net().reconfigure(c);

  InterstitialAd inter(world_, "inter-1");
  int closed = 0;
  inter.onAdClosed([&](InterstitialAd&, const EventArgs&) { ++closed; });
  inter.loadAd(AdRequest{});
  ASSERT_TRUE(drainUntil([&] { return inter.isLoaded(); }));
  inter.show();
  auto items = net().overlay();
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0].kind, AdOverlayItem::Kind::Interstitial);
  EXPECT_TRUE(items[0].canClose);
  // No button is pressed; the interstitial's 0.02 seconds run out and the close arrives through a
  // drain.
  ASSERT_TRUE(drainUntil([&] { return closed == 1; })) << "closes itself after its time";

  // The video counts down, rewards, then waits for its close button.
  RewardedLog log;
  auto& rv = RewardBasedVideoAd::Instance(world_);
  log.attach(rv);
  rv.loadAd(AdRequest{}, "rv");
  ASSERT_TRUE(drainUntil([&] { return rv.isLoaded(); }));
  rv.show();
  // Loaded, opening, started and rewarded make four. The fifth, closed, must not come by itself:
  // the reward leaves the video on screen.
  ASSERT_TRUE(drainUntil([&] { return log.events.size() == 4; }));
  EXPECT_TRUE(net().overlay().back().rewardEarned);
  net().pressOverlayButton("close");
  drain();
  EXPECT_EQ(log.events, (Events{"loaded", "opening", "started", "rewarded:3 lives", "closed"}));

  Tarvo::Instance(world_).initialize("game", false);
  ASSERT_TRUE(drainUntil([&] { return Tarvo::Instance(world_).isReady(); }));
  // Starts as Failed so that Finished can only have come from the callback.
  ShowResult got = ShowResult::Failed;
  bool done = false;
  Tarvo::Instance(world_).show([&](ShowResult r) { got = r, done = true; });
  ASSERT_TRUE(drainUntil([&] { return done; }));
  EXPECT_EQ(got, ShowResult::Finished);

  // No fill.
  c.fillRate = 0;
  net().reconfigure(c);
  // The log is still attached from the earlier video, so its old events go first, or the wait
  // below would end at once.
  log.events.clear();
  rv.loadAd(AdRequest{}, "rv");
  ASSERT_TRUE(drainUntil([&] { return !log.events.empty(); }));
  EXPECT_EQ(log.events, (Events{"failed:No fill"}));
}

TEST(AdNetSettings, SettingsFileConfiguresTheNetworks) {
  World world(Services{}, ".");
  // The settings go in before the networks are first asked for, and config() must then show them.
  world.settings().addJson(nlohmann::json::parse(R"({"AdNetworkSettings": {"latencySeconds": 0.25,
      "fillRate": 1.5, "interstitialSeconds": 0, "rewardedSeconds": 12, "manual": true}})"),
                           "test");
  const AdNetworkConfig& c = world.system<AdNetworks>().config();
  EXPECT_DOUBLE_EQ(c.latencySeconds, 0.25);
  EXPECT_DOUBLE_EQ(c.fillRate, 1.0) << "clamped to a share";
  // Zero is a real setting here and must not be taken for a missing value.
  EXPECT_DOUBLE_EQ(c.interstitialSeconds, 0);
  EXPECT_DOUBLE_EQ(c.rewardedSeconds, 12);
  EXPECT_TRUE(c.manual);
  // The field name has to match exactly: "fill" is refused instead of being skipped.
  EXPECT_THROW(
      world.settings().addJson(nlohmann::json::parse(R"({"AdNetworkSettings": {"fill": 1}})"), "bad"),
      std::exception);
}

// Events reported from many threads at once, while the main thread drains: each runs
// its handlers once, all on the main thread (also run under ThreadSanitizer).
TEST_F(AdNetFixture, AdNetManyThreadsRaisingAtOnce) {
  InterstitialAd inter(world_, "inter-1");
  auto& rv = RewardBasedVideoAd::Instance(world_);
  // Plain ints are enough because the handlers run only in the drain, on this thread; the worker
  // threads touch just finished and the queue.
  int interLoaded = 0, rvLoaded = 0;
  bool offThread = false;
  auto mainId = std::this_thread::get_id();
  inter.onAdLoaded([&](InterstitialAd&, const EventArgs&) {
    ++interLoaded;
    offThread |= std::this_thread::get_id() != mainId;
  });
  rv.onAdLoaded([&](RewardBasedVideoAd&, const EventArgs&) { ++rvLoaded; });
  inter.loadAd(AdRequest{});
  rv.loadAd(AdRequest{}, "rv");

  constexpr int kThreads = 8, kEach = 500;
  std::atomic<int> finished{0};
  std::vector<std::thread> threads;
  AdNetworks& networks = net();
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      NetworkEvent e;
      // Odd threads raise for the interstitial and even ones for the rewarded video, so each kind
      // gets 4 * 500 = 2000 events.
      e.kind = t % 2 ? AdKind::Interstitial : AdKind::Rewarded;
      e.type = NetworkEvent::Type::Loaded;
      for (int i = 0; i < kEach; ++i) networks.raise(e);
      // Counted after the thread's last raise, so the loop below keeps draining for as long as
      // raises may still arrive.
      ++finished;
    });
  // The worker thread answers too, interleaved with the raw raises.
  int commands = 0;
  while (finished < kThreads) {
    networks.completeInterstitial();
    // Each command adds one interstitial event to the 2000 from the threads, and how many fit in
    // depends on timing, so they are counted for the final check.
    ++commands;
    drain();
  }
  for (auto& th : threads) th.join();
  // With the threads joined, nothing more can be raised by them; this picks up what came in after
  // the loop's last drain.
  drain();
  EXPECT_EQ(rvLoaded, kThreads / 2 * kEach);
  EXPECT_EQ(interLoaded, kThreads / 2 * kEach + commands);
  EXPECT_FALSE(offThread);
}

TEST(AdNetLifetime, AdsOutlivingTheirNetworksDoNothing) {
  // Declared outside the block so that both ads are still there after the world and its networks
  // are destroyed.
  std::unique_ptr<InterstitialAd> inter;
  std::unique_ptr<BannerView> banner;
  {
    World world(Services{}, ".");
    world.system<AdNetworks>().setManual(true);
    inter = std::make_unique<InterstitialAd>(world, "i");
    banner = std::make_unique<BannerView>(world, "b", AdSize::Banner, AdPosition::Top);
    inter->loadAd(AdRequest{});
    world.system<AdNetworks>().completeInterstitial();  // posted, never drained
  }
  // From here on the calls reach ads whose networks no longer exist. They have to notice that and
  // do nothing, and so do the two destructors at the end.
  inter->loadAd(AdRequest{});
  inter->show();
  banner->show();
  EXPECT_FALSE(inter->isLoaded());
  inter.reset();
  banner.reset();
}

TEST(AdNetEvent, HandlersChangingTheListDuringARaise) {
  struct Sender {};
  Event<Sender, EventArgs> ev;
  Sender s;
  std::vector<std::string> calls;
  // Declared ahead of the first handler, which captures it by reference; the real id is known only
  // once b has been added, before the first raise.
  int second = 0;
  ev += [&](Sender&, const EventArgs&) {
    calls.push_back("a");
    // On the second raise this id is already gone, and removing it again has no effect.
    ev.remove(second);
    ev += [&](Sender&, const EventArgs&) { calls.push_back("late"); };
  };
  second = ev.add([&](Sender&, const EventArgs&) { calls.push_back("b"); });
  ev.raise(s, {});
  EXPECT_EQ(calls, (Events{"a"})) << "removed: skipped; attached: waits for the next raise";
  calls.clear();
  ev.raise(s, {});
  EXPECT_EQ(calls, (Events{"a", "late"}));
  // The handler a, plus one late handler from each of the two raises; b was removed in the first.
  // The second late handler has not run yet.
  EXPECT_EQ(ev.size(), 3u);
}
