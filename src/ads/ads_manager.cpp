#include "ads/ads_manager.h"

#include <iomanip>
#include <sstream>

#include "ads/ad_networks.h"
#include "engine/prefs.h"
#include "engine/registry.h"
#include "engine/scene_service.h"
#include "engine/world.h"
#include "state/keys.h"
#include "state/scene_names.h"
#include "state/selected_level.h"

namespace tz {

using adnet::AdPosition;
using adnet::AdSize;

static Registrar<AdsManager> reg("AdsManager");

RunStatic<AdsManager*> AdsManager::instance_{nullptr};
RunStatic<bool> AdsManager::bannerAtLeft{false};

namespace {
// General decimal form: 10.0 reads "10", 2.5 reads "2.5".
std::string amountText(double v) {
  std::ostringstream o;
  // Fifteen digits hide binary rounding: 0.1 reads "0.1", where seventeen would give
  // "0.10000000000000001".
  o << std::setprecision(15) << v;
  return o.str();
}
}  // namespace

// The shared cell holds a plain pointer back to this object. Late callbacks keep a weak reference
// to the cell instead of capturing this.
AdsManager::AdsManager() : self_(std::make_shared<AdsManager*>(this)) {}

AdsManager::~AdsManager() { *self_ = nullptr; }

AdsManager* AdsManager::Instance() { return instance_; }

AdsManager* AdsManager::Instance(World& w) {
  if (!instance_) {
    AdsManager* found = w.findComponent<AdsManager>();
    if (!found) return nullptr;
    instance_ = found;
    found->gameObject().dontDestroyOnLoad();
  }
  return instance_;
}

void AdsManager::create() {
  if (instance_ == this) return;  // Instance() found this one first
  if (instance_) {
    world().destroy(&gameObject());
    return;
  }
  instance_ = this;
  gameObject().dontDestroyOnLoad();
}

void AdsManager::onDestroy() {
  *self_ = nullptr;
  if (instance_ == this) instance_ = nullptr;
  // The shared client outlives this service; its handlers must not.
  if (rewardBasedVideo && rewardedHandlersAttached_) {
    rewardBasedVideo->OnAdLoaded.remove(rewardedTokens_[0]);
    rewardBasedVideo->OnAdFailedToLoad.remove(rewardedTokens_[1]);
    rewardBasedVideo->OnAdOpening.remove(rewardedTokens_[2]);
    rewardBasedVideo->OnAdStarted.remove(rewardedTokens_[3]);
    rewardBasedVideo->OnAdRewarded.remove(rewardedTokens_[4]);
    rewardBasedVideo->OnAdClosed.remove(rewardedTokens_[5]);
    rewardedHandlersAttached_ = false;
  }
}

// Banners.

void AdsManager::initBanner(std::unique_ptr<adnet::BannerView>& slot, const std::string& id, AdSize size,
                            AdPosition position) {
  // Called for its effect: the networks exist, with their mode chosen, before the view asks for an
  // ad.
  adNetworks(world());
  // Filling a slot again destroys the view it held.
  slot = std::make_unique<adnet::BannerView>(world(), id, size, position);
  slot->loadAd(createAdRequest());
}

void AdsManager::initKelmoBannerTopRight(const std::string& id) {
  initBanner(bannerViewTopRight, id, AdSize::Banner, AdPosition::TopRight);
}
void AdsManager::initKelmoBannerTopLeft(const std::string& id) {
  initBanner(bannerViewTopLeft, id, AdSize::Banner, AdPosition::TopLeft);
}
void AdsManager::initKelmoBannerBottomRight(const std::string& id) {
  initBanner(bannerViewBottomRight, id, AdSize::Banner, AdPosition::BottomRight);
}
void AdsManager::initKelmoBannerBottomLeft(const std::string& id) {
  initBanner(bannerViewBottomLeft, id, AdSize::Banner, AdPosition::BottomLeft);
}
void AdsManager::initKelmoBannerBottomCenter(const std::string& id) {
  initBanner(bannerViewBottomCenter, id, AdSize::Banner, AdPosition::Bottom);
}
void AdsManager::initKelmoBannerTopCenter(const std::string& id) {
  initBanner(bannerViewTopCenter, id, AdSize::Banner, AdPosition::Top);
}
void AdsManager::initKelmoBannerMedium(const std::string& id) {
  initBanner(bannerViewMedium, id, AdSize::MediumRectangle, AdPosition::BottomLeft);
}

void AdsManager::show(const std::unique_ptr<adnet::BannerView>& v) {
  if (v) v->show();
}
void AdsManager::hide(const std::unique_ptr<adnet::BannerView>& v) {
  if (v) v->hide();
}

// Interstitial.

void AdsManager::initKelmoInterstitial(const std::string& interstitialId) {
  adNetworks(world());
  interstitial = std::make_unique<adnet::InterstitialAd>(world(), interstitialId);
  interstitial->loadAd(createAdRequest());
  interstitial->onAdClosed(
      [this](adnet::InterstitialAd& s, const adnet::EventArgs& a) { kelmoClosed(s, a); });
  interstitial->onAdLoaded(
      [this](adnet::InterstitialAd& s, const adnet::EventArgs& a) { interstitialLoaded(s, a); });
}

void AdsManager::requestInterstitial() {
  // Reloads the same object, so its identifier and handlers stay in place.
  if (interstitial) interstitial->loadAd(createAdRequest());
}

void AdsManager::showInterstitial() {
  if (!interstitial) return;
  if (interstitial->isLoaded()) {
    interstitial->show();
    return;
  }
  showingKelmoInterstitial = true;
  requestInterstitial();
}

// Unlike ShowInterstitail(), leaves the pending flag alone: if nothing is loaded, the new load
// only serves a later call.
void AdsManager::showKelmo() {
  if (!interstitial) return;
  if (interstitial->isLoaded())
    interstitial->show();
  else
    requestInterstitial();
}

void AdsManager::kelmoClosed(adnet::InterstitialAd&, const adnet::EventArgs&) {
  world().app().log("interstitial closed.");
  // Fetches the next one at once so that a later show can find it loaded.
  requestInterstitial();
}

void AdsManager::interstitialLoaded(adnet::InterstitialAd& sender, const adnet::EventArgs&) {
  if (!showingKelmoInterstitial) return;
  showingKelmoInterstitial = false;
  sender.show();
}

// Rewarded video.

void AdsManager::requestRewardBasedVideo(const std::string& rewardedId) {
  rewardedVideoId = rewardedId;
  adNetworks(world());
  rewardBasedVideo = &adnet::RewardBasedVideoAd::Instance(world());
  if (!rewardedHandlersAttached_) {
    rewardedHandlersAttached_ = true;
    auto& v = *rewardBasedVideo;
    rewardedTokens_[0] = v.OnAdLoaded.add([this](adnet::RewardBasedVideoAd& s, const adnet::EventArgs& a) {
      handleRewardBasedVideoLoaded(s, a);
    });
    rewardedTokens_[1] =
        v.OnAdFailedToLoad.add([this](adnet::RewardBasedVideoAd& s, const adnet::AdFailedToLoadEventArgs& a) {
          handleRewardBasedVideoFailedToLoad(s, a);
        });
    rewardedTokens_[2] = v.OnAdOpening.add([this](adnet::RewardBasedVideoAd& s, const adnet::EventArgs& a) {
      handleRewardBasedVideoOpened(s, a);
    });
    rewardedTokens_[3] = v.OnAdStarted.add([this](adnet::RewardBasedVideoAd& s, const adnet::EventArgs& a) {
      handleRewardBasedVideoStarted(s, a);
    });
    rewardedTokens_[4] = v.OnAdRewarded.add([this](adnet::RewardBasedVideoAd& s, const adnet::Reward& a) {
      handleRewardBasedVideoRewarded(s, a);
    });
    rewardedTokens_[5] = v.OnAdClosed.add([this](adnet::RewardBasedVideoAd& s, const adnet::EventArgs& a) {
      handleRewardBasedVideoClosed(s, a);
    });
  }
  rewardBasedVideo->loadAd(createAdRequest(), rewardedId);
}

void AdsManager::showRewardBasedVideo() {
  if (!rewardBasedVideo) return;
  if (rewardBasedVideo->isLoaded()) {
    rewardBasedVideo->show();
    return;
  }
  requestRewardBasedVideo(rewardedVideoId);
  world().app().log("Reward based video ad is not ready yet.");
}

void AdsManager::handleRewardBasedVideoLoaded(adnet::RewardBasedVideoAd&, const adnet::EventArgs&) {
  world().app().log("HandleRewardBasedVideoLoaded event received.");
}

void AdsManager::handleRewardBasedVideoFailedToLoad(adnet::RewardBasedVideoAd&,
                                                    const adnet::AdFailedToLoadEventArgs& args) {
  world().app().log("HandleRewardBasedVideoFailedToLoad event received with message: " + args.Message);
}

void AdsManager::handleRewardBasedVideoOpened(adnet::RewardBasedVideoAd&, const adnet::EventArgs&) {
  world().app().log("HandleRewardBasedVideoOpened event received");
}

void AdsManager::handleRewardBasedVideoStarted(adnet::RewardBasedVideoAd&, const adnet::EventArgs&) {
  world().app().log("HandleRewardBasedVideoStarted event received");
}

void AdsManager::handleRewardBasedVideoRewarded(adnet::RewardBasedVideoAd&, const adnet::Reward& args) {
  world().app().log("HandleRewardBasedVideoRewarded event received for " + amountText(args.Amount) + " " +
                    args.Type);
  world().prefs().set(keys::kGetReward, "true");
  world().prefs().save();
  grantLevel();
}

void AdsManager::handleRewardBasedVideoClosed(adnet::RewardBasedVideoAd&, const adnet::EventArgs&) {
  world().app().log("HandleRewardBasedVideoClosed event received");
  requestRewardBasedVideo(rewardedVideoId);
}

void AdsManager::grantLevel() {
  Prefs& p = world().prefs();
  p.set(keys::kNxtCalled, 0);
  int level = SelectedLevel::value();
  // Only a level at or beyond the stored progress counts. With 3 stored, replaying level 2 stops
  // here with the "next" flag at 0 and no menu load; level 3 or 5 is stored, sets the flag and
  // starts the return.
  if (level < p.get(keys::kLevels0)) return;
  p.set(keys::kLevels0, level);
  p.set(keys::kNxtCalled, keys::kFlagOn);
  startSequence(lvlLoad());
}

// Waits 26 frames before loading the menu: one ahead of the loop, then one for each counter value
// from 1 to 25; at 26 the loop ends.
Sequence AdsManager::lvlLoad() {
  int counter = 0;
  co_await nextFrame();
  for (;;) {
    ++counter;
    if (counter > 25) break;
    co_await nextFrame();
  }
  world().scenes().load(scenes::kMainMenuFinal);
}

// Second network.

void AdsManager::initTarvoAd(const std::string& gameId) {
  adNetworks(world());
  auto& tarvo = adnet::Tarvo::Instance(world());
  if (!tarvo.isInitialized()) tarvo.initialize(gameId, false);
}

void AdsManager::showTarvoAds() {
  adNetworks(world());
  auto& tarvo = adnet::Tarvo::Instance(world());
  if (tarvo.isReady()) tarvo.show();
}

void AdsManager::showTarvoKelmo() {
  adNetworks(world());
  auto& tarvo = adnet::Tarvo::Instance(world());
  if (tarvo.isReady())
    tarvo.show();
  else
    showInterstitial();
}

void AdsManager::showRewardedTarvo() {
  adNetworks(world());
  if (adnet::Tarvo::Instance(world()).isReady()) showRewardedTarvoAds();
}

void AdsManager::showRewardedTarvoAds() {
  adNetworks(world());
  auto& tarvo = adnet::Tarvo::Instance(world());
  if (!tarvo.isReady()) {
    world().app().log("TarvoAD Failed to Fetch");
    return;
  }
  // The result may come after this service is gone (end of run).
  std::weak_ptr<AdsManager*> self = self_;
  tarvo.show([self](adnet::ShowResult r) {
    if (auto p = self.lock(); p && *p) (*p)->handleShowResult(r);
  });
}

void AdsManager::handleShowResult(adnet::ShowResult result) {
  std::string name = adnet::showResultName(result);
  world().app().log(name);
  if (result == adnet::ShowResult::Finished)
    grantLevel();
  else
    world().app().log("No award given. Result was :: " + name);
}

}  // namespace tz
