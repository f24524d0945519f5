#pragma once
#include <memory>
#include <string>

#include "engine/component.h"
#include "engine/run_static.h"
#include "frameworks/adnet/kelmo.h"
#include "frameworks/adnet/tarvo.h"

namespace tz {

// The ad service: the one object through which the game shows and hides ads of both
// networks. One per run, kept across scene loads; later copies remove themselves.
// Every operation and handler runs on the main thread.
class AdsManager : public Component {
 public:
  static void describe(auto& b) {
    b.field("showKelmoInsterstitial", &AdsManager::showingKelmoInterstitial)
        .field("rewardedVideoID", &AdsManager::rewardedVideoId)
        .field("nativeAdID", &AdsManager::nativeAdId)
        .field("MediumNativeAdID", &AdsManager::mediumNativeAdId)
        .field("largeNativeAdID", &AdsManager::largeNativeAdId)
        .field("Nativeheight", &AdsManager::nativeHeight)
        .field("Nativewidth", &AdsManager::nativeWidth)
        .field("mediumNativeheight", &AdsManager::mediumNativeHeight)
        .field("mediumNativewidth", &AdsManager::mediumNativeWidth)
        .field("largeNativeheight", &AdsManager::largeNativeHeight)
        .field("largeNativewidth", &AdsManager::largeNativeWidth)
        .field("smallADPos", &AdsManager::smallAdPos)
        .field("mediumAdPos", &AdsManager::mediumAdPos)
        .field("largeAdPos", &AdsManager::largeAdPos)
        .field("smallAdOnce", &AdsManager::smallAdOnce)
        .field("mediumAdOnce", &AdsManager::mediumAdOnce)
        .field("largeAdOnce", &AdsManager::largeAdOnce)
        // Banner set-up.
        .op("initKelmoBannerTopRight", &AdsManager::initKelmoBannerTopRight)
        .op("initKelmoBannerTopLeft", &AdsManager::initKelmoBannerTopLeft)
        .op("initKelmoBannerBottomRight", &AdsManager::initKelmoBannerBottomRight)
        .op("initKelmoBannerBottomLeft", &AdsManager::initKelmoBannerBottomLeft)
        .op("initKelmoBannerBottomCentre", &AdsManager::initKelmoBannerBottomCenter)
        .op("initKelmoBannerTopCentre", &AdsManager::initKelmoBannerTopCenter)
        .op("initKelmoBannerMedium", &AdsManager::initKelmoBannerMedium)
        // Banner show and hide.
        .op("showBannerTopLeft", &AdsManager::showBannerTopLeft)
        .op("showBannerTopRight", &AdsManager::showBannerTopRight)
        .op("showBannerTopCenter", &AdsManager::showBannerTopCenter)
        .op("showBannerBottomLeft", &AdsManager::showBannerBottomLeft)
        .op("showBannerBottomRight", &AdsManager::showBannerBottomRight)
        .op("showBannerBottomCenter", &AdsManager::showBannerBottomCenter)
        .op("showBannerMediums", &AdsManager::showBannerMedium)
        .op("showBanner", &AdsManager::showBanner)
        .op("hideBannertopLeft", &AdsManager::hideBannerTopLeft)
        .op("hideBannertopRight", &AdsManager::hideBannerTopRight)
        .op("hideBannertopCentre", &AdsManager::hideBannerTopCenter)
        .op("hideBannerbottomLeft", &AdsManager::hideBannerBottomLeft)
        .op("hideBannerbottomRight", &AdsManager::hideBannerBottomRight)
        .op("hideBannerbottomCentre", &AdsManager::hideBannerBottomCenter)
        .op("hideBannerMedium", &AdsManager::hideBannerMedium)
        .op("hideBanner", &AdsManager::hideBanner)
        // Interstitial.
        .op("initKelmoInterstitial", &AdsManager::initKelmoInterstitial)
        .op("ShowInterstitail", &AdsManager::showInterstitial)
        .op("HideKelmoInterstitial", &AdsManager::hideKelmoInterstitial)
        .op("showKelmo", &AdsManager::showKelmo)
        .op("ShowKelmoTarvo", &AdsManager::showKelmoTarvo)
        // Rewarded video.
        .op("RequestRewardBasedVideo", &AdsManager::requestRewardBasedVideo)
        .op("ShowRewardBasedVideo", &AdsManager::showRewardBasedVideo)
        // Second network.
        .op("InitTarvoadd", &AdsManager::initTarvoAd)
        .op("ShowTarvoADS", &AdsManager::showTarvoAds)
        .op("showTarvo", &AdsManager::showTarvo)
        .op("showTarvoKelmo", &AdsManager::showTarvoKelmo)
        .op("showRewardedTarvo", &AdsManager::showRewardedTarvo)
        .op("ShowRewardedTarvoADS", &AdsManager::showRewardedTarvoAds);
  }

  AdsManager();
  ~AdsManager() override;

  // The run's ad service: the recorded one; with a world, else the first on an active
  // object of its scenes (then recorded and kept across loads); null when there is none.
  static AdsManager* Instance();
  static AdsManager* Instance(World& world);
  static RunStatic<AdsManager*> instance_;
  // Set by the ad start-up; nothing reads it.
  static RunStatic<bool> bannerAtLeft;

  void create() override;
  void onDestroy() override;

  // The network's shared rewarded-video client, taken at the first rewarded request.
  adnet::RewardBasedVideoAd* rewardBasedVideo = nullptr;
  std::unique_ptr<adnet::InterstitialAd> interstitial;
  // General slot; nothing fills it.
  std::unique_ptr<adnet::BannerView> bannerView;
  std::unique_ptr<adnet::BannerView> bannerViewMedium;
  std::unique_ptr<adnet::BannerView> bannerViewBottomLeft;
  std::unique_ptr<adnet::BannerView> bannerViewBottomRight;
  std::unique_ptr<adnet::BannerView> bannerViewBottomCenter;
  std::unique_ptr<adnet::BannerView> bannerViewTopLeft;
  std::unique_ptr<adnet::BannerView> bannerViewTopRight;
  std::unique_ptr<adnet::BannerView> bannerViewTopCenter;
  // Pending show: the interstitial shows as soon as a load completes.
  bool showingKelmoInterstitial = false;
  // Identifier of the latest rewarded request; every reload uses it.
  std::string rewardedVideoId;

  // Native-ad settings; nothing reads them.
  std::string nativeAdId, mediumNativeAdId, largeNativeAdId;
  int nativeHeight = 0, nativeWidth = 0;
  int mediumNativeHeight = 0, mediumNativeWidth = 0;
  int largeNativeHeight = 0, largeNativeWidth = 0;
  adnet::AdPosition smallAdPos = adnet::AdPosition::TopLeft;
  adnet::AdPosition mediumAdPos = adnet::AdPosition::TopLeft;
  adnet::AdPosition largeAdPos = adnet::AdPosition::TopLeft;
  bool smallAdOnce = true, mediumAdOnce = true, largeAdOnce = true;

  void initKelmoBannerTopRight(const std::string& id);
  void initKelmoBannerTopLeft(const std::string& id);
  void initKelmoBannerBottomRight(const std::string& id);
  void initKelmoBannerBottomLeft(const std::string& id);
  void initKelmoBannerBottomCenter(const std::string& id);
  void initKelmoBannerTopCenter(const std::string& id);
  void initKelmoBannerMedium(const std::string& id);

  // The menu's banner set, which several screens ask for in this order: the top
  // banners, the medium rectangle and bottom right shown; bottom centre, bottom left
  // and top centre hidden.
  void showMenuBanners() {
    showBannerTopLeft();
    showBannerTopRight();
    showBannerMedium();
    showBannerBottomRight();
    hideBannerBottomCenter();
    hideBannerBottomLeft();
    hideBannerTopCenter();
  }
  void showBannerTopLeft() { show(bannerViewTopLeft); }
  void showBannerTopRight() { show(bannerViewTopRight); }
  void showBannerTopCenter() { show(bannerViewTopCenter); }
  void showBannerBottomLeft() { show(bannerViewBottomLeft); }
  void showBannerBottomRight() { show(bannerViewBottomRight); }
  void showBannerBottomCenter() { show(bannerViewBottomCenter); }
  void showBannerMedium() { show(bannerViewMedium); }
  void showBanner() { show(bannerView); }
  void hideBannerTopLeft() { hide(bannerViewTopLeft); }
  void hideBannerTopRight() { hide(bannerViewTopRight); }
  void hideBannerTopCenter() { hide(bannerViewTopCenter); }
  void hideBannerBottomLeft() { hide(bannerViewBottomLeft); }
  void hideBannerBottomRight() { hide(bannerViewBottomRight); }
  void hideBannerBottomCenter() { hide(bannerViewBottomCenter); }
  void hideBannerMedium() { hide(bannerViewMedium); }
  void hideBanner() {}

  void initKelmoInterstitial(const std::string& interstitialId);
  void showInterstitial();
  void hideKelmoInterstitial() { showingKelmoInterstitial = false; }
  void showKelmo();
  void showKelmoTarvo() { showKelmo(); }

  void requestRewardBasedVideo(const std::string& rewardedId);
  void showRewardBasedVideo();

  void initTarvoAd(const std::string& gameId);
  void showTarvoAds();
  void showTarvo() { showTarvoAds(); }
  void showTarvoKelmo();
  void showRewardedTarvo();
  void showRewardedTarvoAds();

 private:
  static void show(const std::unique_ptr<adnet::BannerView>& v);
  static void hide(const std::unique_ptr<adnet::BannerView>& v);
  void initBanner(std::unique_ptr<adnet::BannerView>& slot, const std::string& id, adnet::AdSize size,
                  adnet::AdPosition position);
  void requestInterstitial();
  static adnet::AdRequest createAdRequest() { return {}; }
  void kelmoClosed(adnet::InterstitialAd& sender, const adnet::EventArgs& args);
  void interstitialLoaded(adnet::InterstitialAd& sender, const adnet::EventArgs& args);

  void handleRewardBasedVideoLoaded(adnet::RewardBasedVideoAd& sender, const adnet::EventArgs& args);
  void handleRewardBasedVideoFailedToLoad(adnet::RewardBasedVideoAd& sender,
                                          const adnet::AdFailedToLoadEventArgs& args);
  void handleRewardBasedVideoOpened(adnet::RewardBasedVideoAd& sender, const adnet::EventArgs& args);
  void handleRewardBasedVideoStarted(adnet::RewardBasedVideoAd& sender, const adnet::EventArgs& args);
  void handleRewardBasedVideoRewarded(adnet::RewardBasedVideoAd& sender, const adnet::Reward& args);
  void handleRewardBasedVideoClosed(adnet::RewardBasedVideoAd& sender, const adnet::EventArgs& args);
  void handleShowResult(adnet::ShowResult result);
  // Steps 3 to 5 of the reward: progress, the "next" flag and the return to the menu.
  void grantLevel();
  Sequence lvlLoad();

  bool rewardedHandlersAttached_ = false;
  int rewardedTokens_[6] = {0, 0, 0, 0, 0, 0};
  // Cleared when this service goes, so a late show result finds nobody.
  std::shared_ptr<AdsManager*> self_;
};

}  // namespace tz
