#pragma once
// Inside of the simulated networks; the clients and AdNetworks share it.
#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "engine/main_queue.h"
#include "frameworks/adnet/networks.h"
#include "platform/random.h"

namespace tz::adnet::detail {

using SteadyClock = std::chrono::steady_clock;

// Ad state below is touched on the main thread only: the worker never reads it, it
// just waits and posts NetworkEvents, which apply() handles on the main thread.
struct BannerState {
  uint64_t id = 0;
  std::string unit;
  AdSize size = AdSize::Banner;
  AdPosition position = AdPosition::TopLeft;
  bool visible = false, loaded = false, pending = false;
};

struct ShowingInfo {
  uint64_t token = 0;  // 0: not showing; also orders the full-screen stack
  SteadyClock::time_point since{};
  double seconds = 0;  // countdown length, 0 when none
};

struct InterstitialState {
  uint64_t id = 0;
  std::string unit;
  bool loaded = false, pending = false, everLoaded = false;
  ShowingInfo showing;
  InterstitialAd* owner = nullptr;
};

struct RewardedState {
  std::string unit;
  bool loaded = false, pending = false, everLoaded = false, rewardEarned = false;
  ShowingInfo showing;
};

struct TarvoState {
  bool initialized = false, testMode = false, ready = false;
  std::string gameId;
  ShowingInfo showing;
  std::map<uint64_t, std::function<void(ShowResult)>> callbacks;  // by showing token
};

struct Core : std::enable_shared_from_this<Core> {
  explicit Core(MainQueue& queue);
  ~Core();
  void stop();  // joins the worker; later events are dropped

  // Thread-safe.
  void raise(const NetworkEvent& e);
  // Main thread: hand e to the worker, due after delay seconds. A zero delay waits
  // until the worker has posted it, so it is handled in the very next drain.
  void schedule(const NetworkEvent& e, double delaySeconds);

  // Main thread.
  void apply(const NetworkEvent& e);
  void requestLoad(AdKind kind, uint64_t adId, const std::string& unit);
  uint64_t nextToken() { return ++lastToken; }
  void startShowing(ShowingInfo& s, double seconds);
  bool fill();

  BannerState* banner(uint64_t id);
  InterstitialState* interstitial(uint64_t id);

  AdNetworkConfig config;
  std::vector<std::shared_ptr<BannerState>> banners;  // live, in creation order
  std::vector<std::shared_ptr<InterstitialState>> interstitials;
  RewardedState rewarded;
  TarvoState tarvo;
  std::unique_ptr<RewardBasedVideoAd> rewardedClient;
  std::unique_ptr<Tarvo> tarvoClient;
  int showCount[4] = {0, 0, 0, 0};
  int loadCount[4] = {0, 0, 0, 0};
  std::string lastRewardedId;
  uint64_t lastAdId = 0, lastToken = 0;
  Random rng{20240611};

 private:
  void workerLoop();
  // Without threads: posts the due jobs, and polls again next frame while any are left.
  void postDue(std::unique_lock<std::mutex>& lock);
  void pollDue();
  struct Job {
    SteadyClock::time_point due;
    uint64_t seq;
    NetworkEvent event;
    bool operator>(const Job& o) const { return due != o.due ? due > o.due : seq > o.seq; }
  };
  std::mutex mutex_;
  std::condition_variable wake_, posted_;
  std::vector<Job> jobs_;       // min-heap on (due, seq)
  std::set<uint64_t> waiting_;  // zero-delay jobs the main thread waits for
  uint64_t lastSeq_ = 0;
  MainQueue* queue_;  // null once stopped
  bool stopping_ = false;
  bool polling_ = false;
  std::thread worker_;
};

}  // namespace tz::adnet::detail
