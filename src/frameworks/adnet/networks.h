#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/component.h"
#include "engine/world.h"
#include "frameworks/adnet/kelmo.h"
#include "frameworks/adnet/overlay.h"
#include "frameworks/adnet/tarvo.h"

namespace tz::adnet {

namespace detail {
struct Core;
}

// Deployment settings of the simulated networks: {"AdNetworkSettings": {...}} in a
// settings file. No scene places this component; the class exists so the settings
// file validates.
class AdNetworkSettings : public Component {
 public:
  float latencySeconds = 1.0f;       // until a load answers
  float fillRate = 1.0f;             // share of loads that fill, 0..1
  float interstitialSeconds = 5.0f;  // auto-close; 0 keeps it until closed
  float rewardedSeconds = 5.0f;      // video length (also the second network's)
  bool manual = false;               // loads and closes wait for the control calls
  float rewardAmount = 10.0f;
  std::string rewardType = "coins";

  static void describe(auto& b) {
    b.field("latencySeconds", &AdNetworkSettings::latencySeconds)
        .field("fillRate", &AdNetworkSettings::fillRate)
        .field("interstitialSeconds", &AdNetworkSettings::interstitialSeconds)
        .field("rewardedSeconds", &AdNetworkSettings::rewardedSeconds)
        .field("manual", &AdNetworkSettings::manual)
        .field("rewardAmount", &AdNetworkSettings::rewardAmount)
        .field("rewardType", &AdNetworkSettings::rewardType);
  }
};

struct AdNetworkConfig {
  double latencySeconds = 1.0;
  double fillRate = 1.0;
  double interstitialSeconds = 5.0;
  double rewardedSeconds = 5.0;
  bool manual = false;
  double rewardAmount = 10.0;
  std::string rewardType = "coins";
};

enum class AdKind { Banner, Interstitial, Rewarded, Tarvo };
enum class BannerSlotState { None, Hidden, Shown };

// What a network's own thread reports. Every field but kind and type is optional.
struct NetworkEvent {
  enum class Type {
    Loaded,
    FailedToLoad,
    Opening,
    Started,
    Rewarded,
    Closed,
    TarvoReady,
    TarvoResult,
    TarvoFetch
  };
  AdKind kind = AdKind::Interstitial;
  Type type = Type::Loaded;
  uint64_t adId = 0;     // banner or interstitial; 0 for every live one of the kind
  uint64_t showing = 0;  // the showing it belongs to; 0 for whatever shows now
  std::string message;
  double amount = 0;
  std::string rewardType;
  bool ready = false;
  ShowResult result = ShowResult::Failed;
};

// The simulated back end of both networks for one world. A worker thread raises the
// events, as a real network's thread would; they reach the handlers only through the
// world's main queue, so every handler runs on the main thread in a later frame.
class AdNetworks : public System, public AdOverlay {
 public:
  static constexpr SystemSlot kSlot = SystemSlot::Services;
  explicit AdNetworks(World& world);
  ~AdNetworks() override;

  // Settings: read from "AdNetworkSettings" at creation; reconfigure() replaces them.
  const AdNetworkConfig& config() const;
  void reconfigure(const AdNetworkConfig& c);
  void setManual(bool manual);

  // Control for scripted runs (main thread). Each answer is raised on the worker and
  // handled in the next drain. Complete and fail answer the pending load; with none
  // pending they answer the last one again, as a network that answers twice would.
  // Closes, rewards and results with nothing showing raise nothing.
  void completeInterstitial();
  void failInterstitial(const std::string& message);
  void completeRewarded();
  void failRewarded(const std::string& message);
  void closeInterstitial();
  void closeRewarded();
  void reward(double amount, const std::string& type);
  void setTarvoReady(bool ready);
  void tarvoResult(ShowResult result);

  // Network side: report an event as a network thread does. Safe from any thread;
  // dropped once the networks are gone.
  void raise(const NetworkEvent& e);

  // Counters and state for the runner's checks (main thread).
  int shows(AdKind kind) const;  // full-screen shows since start
  int loads(AdKind kind) const;  // load requests since start
  const std::string& lastRewardedId() const;
  // The latest live banner view of that size and place.
  BannerSlotState bannerSlot(AdPosition position, AdSize size) const;
  // "topLeft" ... "bottomCentre", "medium" (the medium rectangle, bottom left).
  static bool slotFromName(const std::string& name, AdPosition& position, AdSize& size);
  bool tarvoInitialized() const;

  // AdOverlay.
  void fillOverlay(std::vector<AdOverlayItem>& out) const override;
  bool fullScreenShowing() const override;
  void pressOverlayButton(std::string id) override;

  detail::Core& core() { return *core_; }
  const std::shared_ptr<detail::Core>& coreHandle() const { return core_; }

 private:
  std::shared_ptr<detail::Core> core_;
  mutable std::vector<uint64_t> overlayTokens_;  // fillOverlay's stack order, kept for reuse
};

}  // namespace tz::adnet
