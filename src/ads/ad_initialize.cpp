/*
 * Two scene components work the ad service by timed calls. adInitialize fills the service's ad
 * slots from its own identifier fields, then serves as a set of thin forwards to it. startpanels
 * runs two delays, one for its button and one for the banners. The strings given to invoke match
 * operation names in the describe() lists, so a rename has to reach both places.
 */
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
  // Shared by all copies in the run, so the ads are created by whichever copy gets here first.
  initializeOnce = false;
  AdsManager::BannerAtLeft = true;
  // The overload taking the world can find the service before its own create() has run. It also
  // records it, so the plain Instance() calls further down work.
  if (auto* a = AdsManager::Instance(world())) a->initKelmoBannerMedium(BannerId);
  if (auto* a = AdsManager::Instance(world())) a->initKelmoBannerTopLeft(BannerId);
  if (auto* a = AdsManager::Instance(world())) a->initKelmoBannerTopRight(BannerId);
  if (auto* a = AdsManager::Instance(world())) a->initKelmoBannerBottomLeft(BannerId);
  if (auto* a = AdsManager::Instance(world())) a->initKelmoBannerBottomRight(BannerId);
  if (auto* a = AdsManager::Instance(world())) a->initKelmoBannerBottomCentre(BannerId);
  if (auto* a = AdsManager::Instance(world())) a->initKelmoBannerTopCentre(BannerId);
  if (auto* a = AdsManager::Instance(world())) a->initKelmoInterstitial(InterstitialId);
  if (auto* a = AdsManager::Instance(world())) a->InitTarvoadd(tarvoid);
  if (auto* a = AdsManager::Instance(world())) a->RequestRewardBasedVideo(kelmoRewardedVideo);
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
  // Cancels an interstitial still waiting for its load; one already on screen stays.
  if (auto* a = AdsManager::Instance()) a->HideKelmoInterstitial();
}
void adInitialize::showKelmoInterstitial() {
  if (auto* a = AdsManager::Instance()) a->ShowInterstitail();
}
void adInitialize::requestKelmoRewarded() {
  if (auto* a = AdsManager::Instance()) a->RequestRewardBasedVideo(kelmoRewardedVideo);
}
void adInitialize::showKelmoRewarded() {
  if (auto* a = AdsManager::Instance()) a->ShowRewardBasedVideo();
}
void adInitialize::showTarvoAD() {
  if (auto* a = AdsManager::Instance()) a->ShowTarvoADS();
}

void startpanels::create() {
  if (alive(startbtn)) startbtn->setActive(true);
  world().clock().setTimeScale(1);
  invoke("staronoff", 6);
  invoke("adsoff", 3);
}

void startpanels::staronoff() {
  // Checked again because the button may have been destroyed during the delay.
  if (alive(startbtn)) startbtn->setActive(false);
}

void startpanels::adsoff() {
  if (auto* a = AdsManager::Instance()) {
    a->hideBanner();
    a->hideBannerMedium();
  }
}

}  // namespace tz
