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
    b.field("BannerId", &adInitialize::BannerId)
        .field("InterstitialId", &adInitialize::InterstitialId)
        .field("tarvoid", &adInitialize::tarvoid)
        .field("kelmoRewardedVideo", &adInitialize::kelmoRewardedVideo)
        .field("smallNativeID", &adInitialize::smallNativeID)
        .field("smallheight", &adInitialize::smallheight)
        .field("smallwidth", &adInitialize::smallwidth)
        .field("mediumNativeID", &adInitialize::mediumNativeID)
        .field("mediumheight", &adInitialize::mediumheight)
        .field("mediumwidth", &adInitialize::mediumwidth)
        .field("largeNativeID", &adInitialize::largeNativeID)
        .field("largeheight", &adInitialize::largeheight)
        .field("largewidth", &adInitialize::largewidth)
        .field("smallNativePosition", &adInitialize::smallNativePosition)
        .field("mediumNativePosition", &adInitialize::mediumNativePosition)
        .field("largeNativePosition", &adInitialize::largeNativePosition)
        .op("showKelmoBanner", &adInitialize::showKelmoBanner)
        .op("hideKelmoBanner", &adInitialize::hideKelmoBanner)
        .op("hideInterstitial", &adInitialize::hideInterstitial)
        .op("showKelmoInterstitial", &adInitialize::showKelmoInterstitial)
        .op("requestKelmoRewarded", &adInitialize::requestKelmoRewarded)
        .op("showKelmoRewarded", &adInitialize::showKelmoRewarded)
        .op("showTarvoAD", &adInitialize::showTarvoAD);
  }

  std::string BannerId;
  std::string InterstitialId;
  std::string tarvoid;
  std::string kelmoRewardedVideo;
  // Native-ad settings; nothing reads them.
  std::string smallNativeID;
  int smallheight = 80, smallwidth = 280;
  std::string mediumNativeID;
  int mediumheight = 132, mediumwidth = 280;
  std::string largeNativeID;
  int largeheight = 250, largewidth = 280;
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
  void showTarvoAD();
};

// A panel's start button, shown for six seconds; at three seconds the medium
// rectangle goes away.
class startpanels : public Component {
 public:
  static void describe(auto& b) {
    b.field("startbtn", &startpanels::startbtn)
        .op("staronoff", &startpanels::staronoff)
        .op("adsoff", &startpanels::adsoff);
  }
  GameObject* startbtn = nullptr;

  void create() override;
  void staronoff();
  void adsoff();
};

}  // namespace tz
