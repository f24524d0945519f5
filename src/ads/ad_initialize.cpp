#include "ads/ad_initialize.h"

#include "ads/ads_manager.h"
#include "engine/prefs.h"
#include "engine/registry.h"
#include "engine/world.h"
#include "state/keys.h"

namespace tz {

static Registrar<adInitialize> regInit("adInitialize");
static Registrar<startpanels> regPanels("startpanels");

RunStatic<bool> adInitialize::initializeOnce{true};

void adInitialize::create() {
  // First, so the banner delay below runs in normal game time.
  world().clock().setTimeScale(1);
  if (!initializeOnce) return;
  initializeOnce = false;
  AdsManager::bannerAtLeft = true;
  if (auto* a = AdsManager::Instance(world())) a->initKelmoBannerMedium(bannerId);
  if (auto* a = AdsManager::Instance(world())) a->initKelmoBannerTopLeft(bannerId);
  if (auto* a = AdsManager::Instance(world())) a->initKelmoBannerTopRight(bannerId);
  if (auto* a = AdsManager::Instance(world())) a->initKelmoBannerBottomLeft(bannerId);
  if (auto* a = AdsManager::Instance(world())) a->initKelmoBannerBottomRight(bannerId);
  if (auto* a = AdsManager::Instance(world())) a->initKelmoBannerBottomCenter(bannerId);
  if (auto* a = AdsManager::Instance(world())) a->initKelmoBannerTopCenter(bannerId);
  if (auto* a = AdsManager::Instance(world())) a->initKelmoInterstitial(interstitialId);
  if (auto* a = AdsManager::Instance(world())) a->initTarvoAd(tarvoId);
  if (auto* a = AdsManager::Instance(world())) a->requestRewardBasedVideo(kelmoRewardedVideo);
  world().prefs().set(keys::kCompletNext, 20);
  invoke("showKelmoBanner", 0.5);
}

void adInitialize::showKelmoBanner() {
  AdsManager* a = AdsManager::Instance();
  if (!a) return;
  a->showMenuBanners();
}

void adInitialize::hideKelmoBanner() {
  if (auto* a = AdsManager::Instance()) a->hideBanner();
}
void adInitialize::hideInterstitial() {
  if (auto* a = AdsManager::Instance()) a->hideKelmoInterstitial();
}
void adInitialize::showKelmoInterstitial() {
  if (auto* a = AdsManager::Instance()) a->showInterstitial();
}
void adInitialize::requestKelmoRewarded() {
  if (auto* a = AdsManager::Instance()) a->requestRewardBasedVideo(kelmoRewardedVideo);
}
void adInitialize::showKelmoRewarded() {
  if (auto* a = AdsManager::Instance()) a->showRewardBasedVideo();
}
void adInitialize::showTarvoAd() {
  if (auto* a = AdsManager::Instance()) a->showTarvoAds();
}

void startpanels::create() {
  if (alive(startBtn)) startBtn->setActive(true);
  world().clock().setTimeScale(1);
  invoke("staronoff", 6);
  invoke("adsoff", 3);
}

void startpanels::starOnOff() {
  if (alive(startBtn)) startBtn->setActive(false);
}

void startpanels::adsOff() {
  if (auto* a = AdsManager::Instance()) {
    a->hideBanner();
    a->hideBannerMedium();
  }
}

}  // namespace tz
