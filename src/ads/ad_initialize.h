#pragma once
#include <string>

#include "engine/component.h"
#include "engine/run_static.h"
#include "frameworks/adnet/kelmo.h"

namespace tz {

// Hands the ad identifiers to the ad service and sets up every ad once per run; half a
// second later shows the first banner set. Later copies only set the time scale.
class adInitialize : public Component {
 public:
  static void describe(auto& b) {
    b.field("BannerId", &adInitialize::bannerId)
        .field("InterstitialId", &adInitialize::interstitialId)
        .field("tarvoid", &adInitialize::tarvoId)
        .field("kelmoRewardedVideo", &adInitialize::kelmoRewardedVideo)
        .field("smallNativeID", &adInitialize::smallNativeId)
        .field("smallheight", &adInitialize::smallHeight)
        .field("smallwidth", &adInitialize::smallWidth)
        .field("mediumNativeID", &adInitialize::mediumNativeId)
        .field("mediumheight", &adInitialize::mediumHeight)
        .field("mediumwidth", &adInitialize::mediumWidth)
        .field("largeNativeID", &adInitialize::largeNativeId)
        .field("largeheight", &adInitialize::largeHeight)
        .field("largewidth", &adInitialize::largeWidth)
        .field("smallNativePosition", &adInitialize::smallNativePosition)
        .field("mediumNativePosition", &adInitialize::mediumNativePosition)
        .field("largeNativePosition", &adInitialize::largeNativePosition)
        .op("showKelmoBanner", &adInitialize::showKelmoBanner)
        .op("hideKelmoBanner", &adInitialize::hideKelmoBanner)
        .op("hideInterstitial", &adInitialize::hideInterstitial)
        .op("showKelmoInterstitial", &adInitialize::showKelmoInterstitial)
        .op("requestKelmoRewarded", &adInitialize::requestKelmoRewarded)
        .op("showKelmoRewarded", &adInitialize::showKelmoRewarded)
        .op("showTarvoAD", &adInitialize::showTarvoAd);
  }

  std::string bannerId;
  std::string interstitialId;
  std::string tarvoId;
  std::string kelmoRewardedVideo;
  // Native-ad settings; nothing reads them.
  std::string smallNativeId;
  int smallHeight = 80, smallWidth = 280;
  std::string mediumNativeId;
  int mediumHeight = 132, mediumWidth = 280;
  std::string largeNativeId;
  int largeHeight = 250, largeWidth = 280;
  adnet::AdPosition smallNativePosition = adnet::AdPosition::TopLeft;
  adnet::AdPosition mediumNativePosition = adnet::AdPosition::TopLeft;
  adnet::AdPosition largeNativePosition = adnet::AdPosition::TopLeft;

  // True until the first set-up of the run has begun.
  static RunStatic<bool> initializeOnce;

  void create() override;
  void showKelmoBanner();
  void hideKelmoBanner();
  void hideInterstitial();
  void showKelmoInterstitial();
  void requestKelmoRewarded();
  void showKelmoRewarded();
  void showTarvoAd();
};

// A panel's start button, shown for six seconds; at three seconds the medium
// rectangle goes away.
class startpanels : public Component {
 public:
  static void describe(auto& b) {
    b.field("startbtn", &startpanels::startBtn)
        .op("staronoff", &startpanels::starOnOff)
        .op("adsoff", &startpanels::adsOff);
  }
  GameObject* startBtn = nullptr;

  void create() override;
  void starOnOff();
  void adsOff();
};

}  // namespace tz
