#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/ad_overlay.h"

namespace tz {
class World;
}

// Client of the first ad network: banners, an interstitial and the shared
// rewarded-video client. All calls and every event handler run on the main thread;
// the network's own threads hand their events over through the world's main queue.
namespace tz::adnet {

namespace detail {
struct Core;
struct BannerState;
struct InterstitialState;
}  // namespace detail

// The game sends no targeting (no test devices, keywords or extras).
struct AdRequest {};

using tz::AdSize;  // the platform overlay draws banners by these
struct AdDimensions {
  int width = 0, height = 0;
};
// In the network's size units: 320x50 and 300x250.
AdDimensions dimensions(AdSize size);

using tz::AdPosition;

struct EventArgs {};
struct AdFailedToLoadEventArgs {
  std::string Message;
};
struct Reward {
  double Amount = 0;
  std::string Type;
};

// A multicast event: handlers run in the order attached, once per raise.
template <class Sender, class Args>
class Event {
 public:
  using Handler = std::function<void(Sender& sender, const Args& args)>;

  // Returns a token for remove().
  int add(Handler h) {
    handlers_.emplace_back(++lastToken_, std::make_shared<Handler>(std::move(h)));
    return lastToken_;
  }
  Event& operator+=(Handler h) {
    add(std::move(h));
    return *this;
  }
  void remove(int token) {
    for (auto& e : handlers_)
      if (e.first == token) e.second.reset();
    compact();
  }
  void clear() {
    for (auto& e : handlers_) e.second.reset();
    compact();
  }
  size_t size() const {
    size_t n = 0;
    for (auto& e : handlers_) n += e.second != nullptr;
    return n;
  }

  // Handlers attached during a raise wait for the next one; removed ones are skipped.
  void raise(Sender& sender, const Args& args) {
    ++raising_;
    size_t n = handlers_.size();
    for (size_t i = 0; i < n; ++i) {
      // Held by value: the handler may remove itself or grow the list.
      std::shared_ptr<Handler> h = handlers_[i].second;
      if (h && *h) (*h)(sender, args);
    }
    --raising_;
    compact();
  }

 private:
  void compact() {
    if (!raising_) std::erase_if(handlers_, [](const auto& e) { return !e.second; });
  }
  std::vector<std::pair<int, std::shared_ptr<Handler>>> handlers_;
  int lastToken_ = 0;
  int raising_ = 0;
};

// A banner in one of the network's screen places. Hidden until show().
class BannerView {
 public:
  BannerView(World& world, const std::string& adUnitId, AdSize size, AdPosition position);
  ~BannerView();
  BannerView(const BannerView&) = delete;
  BannerView& operator=(const BannerView&) = delete;

  void loadAd(const AdRequest& request);
  void show();
  void hide();

  bool visible() const;
  bool loaded() const;
  const std::string& id() const;
  AdSize size() const;
  AdPosition position() const;

 private:
  std::shared_ptr<detail::Core> core_;
  std::shared_ptr<detail::BannerState> st_;
};

// A full-screen ad that the user closes.
class InterstitialAd {
 public:
  InterstitialAd(World& world, const std::string& adUnitId);
  ~InterstitialAd();
  InterstitialAd(const InterstitialAd&) = delete;
  InterstitialAd& operator=(const InterstitialAd&) = delete;

  void loadAd(const AdRequest& request);
  bool isLoaded() const;
  // Shows the loaded ad; without one (or while it is already on screen) nothing happens.
  void show();
  const std::string& id() const;

  Event<InterstitialAd, EventArgs> OnAdLoaded;
  Event<InterstitialAd, AdFailedToLoadEventArgs> OnAdFailedToLoad;
  Event<InterstitialAd, EventArgs> OnAdClosed;
  void onAdLoaded(Event<InterstitialAd, EventArgs>::Handler h) { OnAdLoaded += std::move(h); }
  void onAdFailedToLoad(Event<InterstitialAd, AdFailedToLoadEventArgs>::Handler h) {
    OnAdFailedToLoad += std::move(h);
  }
  void onAdClosed(Event<InterstitialAd, EventArgs>::Handler h) { OnAdClosed += std::move(h); }

 private:
  friend struct detail::Core;
  std::shared_ptr<detail::Core> core_;
  std::shared_ptr<detail::InterstitialState> st_;
};

// The network's one rewarded-video client of the run.
class RewardBasedVideoAd {
 public:
  // The shared client of this world's networks (created on first use).
  static RewardBasedVideoAd& Instance(World& world);

  void loadAd(const AdRequest& request, const std::string& adUnitId);
  bool isLoaded() const;
  // Shows the loaded video; without one (or while one is on screen) nothing happens.
  void show();

  Event<RewardBasedVideoAd, EventArgs> OnAdLoaded;
  Event<RewardBasedVideoAd, AdFailedToLoadEventArgs> OnAdFailedToLoad;
  Event<RewardBasedVideoAd, EventArgs> OnAdOpening;
  Event<RewardBasedVideoAd, EventArgs> OnAdStarted;
  Event<RewardBasedVideoAd, Reward> OnAdRewarded;
  Event<RewardBasedVideoAd, EventArgs> OnAdClosed;
  void onAdLoaded(Event<RewardBasedVideoAd, EventArgs>::Handler h) { OnAdLoaded += std::move(h); }
  void onAdFailedToLoad(Event<RewardBasedVideoAd, AdFailedToLoadEventArgs>::Handler h) {
    OnAdFailedToLoad += std::move(h);
  }
  void onAdOpening(Event<RewardBasedVideoAd, EventArgs>::Handler h) { OnAdOpening += std::move(h); }
  void onAdStarted(Event<RewardBasedVideoAd, EventArgs>::Handler h) { OnAdStarted += std::move(h); }
  void onAdRewarded(Event<RewardBasedVideoAd, Reward>::Handler h) { OnAdRewarded += std::move(h); }
  void onAdClosed(Event<RewardBasedVideoAd, EventArgs>::Handler h) { OnAdClosed += std::move(h); }

  RewardBasedVideoAd(const RewardBasedVideoAd&) = delete;
  RewardBasedVideoAd& operator=(const RewardBasedVideoAd&) = delete;

 private:
  friend struct detail::Core;
  explicit RewardBasedVideoAd(detail::Core& core) : core_(core) {}
  detail::Core& core_;
};

}  // namespace tz::adnet
