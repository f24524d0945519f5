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
    b.field("showKelmoInsterstitial", &AdsManager::showKelmoInsterstitial)
        .field("rewardedVideoID", &AdsManager::rewardedVideoID)
        .field("nativeAdID", &AdsManager::nativeAdID)
        .field("MediumNativeAdID", &AdsManager::MediumNativeAdID)
        .field("largeNativeAdID", &AdsManager::largeNativeAdID)
        .field("Nativeheight", &AdsManager::Nativeheight)
        .field("Nativewidth", &AdsManager::Nativewidth)
        .field("mediumNativeheight", &AdsManager::mediumNativeheight)
        .field("mediumNativewidth", &AdsManager::mediumNativewidth)
        .field("largeNativeheight", &AdsManager::largeNativeheight)
        .field("largeNativewidth", &AdsManager::largeNativewidth)
        .field("smallADPos", &AdsManager::smallADPos)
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
        .op("initKelmoBannerBottomCentre", &AdsManager::initKelmoBannerBottomCentre)
        .op("initKelmoBannerTopCentre", &AdsManager::initKelmoBannerTopCentre)
        .op("initKelmoBannerMedium", &AdsManager::initKelmoBannerMedium)
        // Banner show and hide.
        .op("showBannerTopLeft", &AdsManager::showBannerTopLeft)
        .op("showBannerTopRight", &AdsManager::showBannerTopRight)
        .op("showBannerTopCenter", &AdsManager::showBannerTopCenter)
        .op("showBannerBottomLeft", &AdsManager::showBannerBottomLeft)
        .op("showBannerBottomRight", &AdsManager::showBannerBottomRight)
        .op("showBannerBottomCenter", &AdsManager::showBannerBottomCenter)
        .op("showBannerMediums", &AdsManager::showBannerMediums)
        .op("showBanner", &AdsManager::showBanner)
        .op("hideBannertopLeft", &AdsManager::hideBannertopLeft)
        .op("hideBannertopRight", &AdsManager::hideBannertopRight)
        .op("hideBannertopCentre", &AdsManager::hideBannertopCentre)
        .op("hideBannerbottomLeft", &AdsManager::hideBannerbottomLeft)
        .op("hideBannerbottomRight", &AdsManager::hideBannerbottomRight)
        .op("hideBannerbottomCentre", &AdsManager::hideBannerbottomCentre)
        .op("hideBannerMedium", &AdsManager::hideBannerMedium)
        .op("hideBanner", &AdsManager::hideBanner)
        // Interstitial.
        .op("initKelmoInterstitial", &AdsManager::initKelmoInterstitial)
        .op("ShowInterstitail", &AdsManager::ShowInterstitail)
        .op("HideKelmoInterstitial", &AdsManager::HideKelmoInterstitial)
        .op("showKelmo", &AdsManager::showKelmo)
        .op("ShowKelmoTarvo", &AdsManager::ShowKelmoTarvo)
        // Rewarded video.
        .op("RequestRewardBasedVideo", &AdsManager::RequestRewardBasedVideo)
        .op("ShowRewardBasedVideo", &AdsManager::ShowRewardBasedVideo)
        // Second network.
        .op("InitTarvoadd", &AdsManager::InitTarvoadd)
        .op("ShowTarvoADS", &AdsManager::ShowTarvoADS)
        .op("showTarvo", &AdsManager::showTarvo)
        .op("showTarvoKelmo", &AdsManager::showTarvoKelmo)
        .op("showRewardedTarvo", &AdsManager::showRewardedTarvo)
        .op("ShowRewardedTarvoADS", &AdsManager::ShowRewardedTarvoADS);
  }

  AdsManager();
  ~AdsManager() override;

  // The run's ad service: the recorded one; with a world, else the first on an active
  // object of its scenes (then recorded and kept across loads); null when there is none.
  static AdsManager* Instance();
  static AdsManager* Instance(World& world);
  static RunStatic<AdsManager*> _instance;
  // Set by the ad start-up; nothing reads it.
  static RunStatic<bool> BannerAtLeft;

  void create() override;
  void onDestroy() override;

  // The network's shared rewarded-video client, taken at the first rewarded request.
  adnet::RewardBasedVideoAd* rewardBasedVideo = nullptr;
  std::unique_ptr<adnet::InterstitialAd> interstitial;
  // General slot; nothing fills it.
  std::unique_ptr<adnet::BannerView> bannerView;
  std::unique_ptr<adnet::BannerView> bannerViewmedium;
  std::unique_ptr<adnet::BannerView> bannerViewbottomLeft;
  std::unique_ptr<adnet::BannerView> bannerViewbottomRight;
  std::unique_ptr<adnet::BannerView> bannerViewbottomCentre;
  std::unique_ptr<adnet::BannerView> bannerViewtopLeft;
  std::unique_ptr<adnet::BannerView> bannerViewtopRight;
  std::unique_ptr<adnet::BannerView> bannerViewtopCentre;
  // Pending show: the interstitial shows as soon as a load completes.
  bool showKelmoInsterstitial = false;
  // Identifier of the latest rewarded request; every reload uses it.
  std::string rewardedVideoID;

  // Native-ad settings; nothing reads them.
  std::string nativeAdID, MediumNativeAdID, largeNativeAdID;
  int Nativeheight = 0, Nativewidth = 0;
  int mediumNativeheight = 0, mediumNativewidth = 0;
  int largeNativeheight = 0, largeNativewidth = 0;
  adnet::AdPosition smallADPos = adnet::AdPosition::TopLeft;
  adnet::AdPosition mediumAdPos = adnet::AdPosition::TopLeft;
  adnet::AdPosition largeAdPos = adnet::AdPosition::TopLeft;
  bool smallAdOnce = true, mediumAdOnce = true, largeAdOnce = true;

  void initKelmoBannerTopRight(const std::string& id);
  void initKelmoBannerTopLeft(const std::string& id);
  void initKelmoBannerBottomRight(const std::string& id);
  void initKelmoBannerBottomLeft(const std::string& id);
  void initKelmoBannerBottomCentre(const std::string& id);
  void initKelmoBannerTopCentre(const std::string& id);
  void initKelmoBannerMedium(const std::string& id);

  // The menu's banner set, which several screens ask for in this order: the top
  // banners, the medium rectangle and bottom right shown; bottom centre, bottom left
  // and top centre hidden.
  void showMenuBanners() {
    showBannerTopLeft();
    showBannerTopRight();
    showBannerMediums();
    showBannerBottomRight();
    hideBannerbottomCentre();
    hideBannerbottomLeft();
    hideBannertopCentre();
  }
  void showBannerTopLeft() { show(bannerViewtopLeft); }
  void showBannerTopRight() { show(bannerViewtopRight); }
  void showBannerTopCenter() { show(bannerViewtopCentre); }
  void showBannerBottomLeft() { show(bannerViewbottomLeft); }
  void showBannerBottomRight() { show(bannerViewbottomRight); }
  void showBannerBottomCenter() { show(bannerViewbottomCentre); }
  void showBannerMediums() { show(bannerViewmedium); }
  void showBanner() { show(bannerView); }
  void hideBannertopLeft() { hide(bannerViewtopLeft); }
  void hideBannertopRight() { hide(bannerViewtopRight); }
  void hideBannertopCentre() { hide(bannerViewtopCentre); }
  void hideBannerbottomLeft() { hide(bannerViewbottomLeft); }
  void hideBannerbottomRight() { hide(bannerViewbottomRight); }
  void hideBannerbottomCentre() { hide(bannerViewbottomCentre); }
  void hideBannerMedium() { hide(bannerViewmedium); }
  void hideBanner() {}

  void initKelmoInterstitial(const std::string& interstitialID);
  void ShowInterstitail();
  void HideKelmoInterstitial() { showKelmoInsterstitial = false; }
  void showKelmo();
  void ShowKelmoTarvo() { showKelmo(); }

  void RequestRewardBasedVideo(const std::string& rewardedID);
  void ShowRewardBasedVideo();

  void InitTarvoadd(const std::string& gameId);
  void ShowTarvoADS();
  void showTarvo() { ShowTarvoADS(); }
  void showTarvoKelmo();
  void showRewardedTarvo();
  void ShowRewardedTarvoADS();

 private:
  static void show(const std::unique_ptr<adnet::BannerView>& v);
  static void hide(const std::unique_ptr<adnet::BannerView>& v);
  void initBanner(std::unique_ptr<adnet::BannerView>& slot, const std::string& id, adnet::AdSize size,
                  adnet::AdPosition position);
  void requestInterstitial();
  static adnet::AdRequest createAdRequest() { return {}; }
  void kelmoClosed(adnet::InterstitialAd& sender, const adnet::EventArgs& args);
  void interstitialLoaded(adnet::InterstitialAd& sender, const adnet::EventArgs& args);

  void HandleRewardBasedVideoLoaded(adnet::RewardBasedVideoAd& sender, const adnet::EventArgs& args);
  void HandleRewardBasedVideoFailedToLoad(adnet::RewardBasedVideoAd& sender,
                                          const adnet::AdFailedToLoadEventArgs& args);
  void HandleRewardBasedVideoOpened(adnet::RewardBasedVideoAd& sender, const adnet::EventArgs& args);
  void HandleRewardBasedVideoStarted(adnet::RewardBasedVideoAd& sender, const adnet::EventArgs& args);
  void HandleRewardBasedVideoRewarded(adnet::RewardBasedVideoAd& sender, const adnet::Reward& args);
  void HandleRewardBasedVideoClosed(adnet::RewardBasedVideoAd& sender, const adnet::EventArgs& args);
  void HandleShowResult(adnet::ShowResult result);
  // Steps 3 to 5 of the reward: progress, the "next" flag and the return to the menu.
  void grantLevel();
  Sequence lvlLoad();

  bool rewardedHandlersAttached_ = false;
  int rewardedTokens_[6] = {0, 0, 0, 0, 0, 0};
  // Cleared when this service goes, so a late show result finds nobody.
  std::shared_ptr<AdsManager*> self_;
};

}  // namespace tz
