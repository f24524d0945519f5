/*
 * Turns client calls on banners, interstitials and the rewarded video into changes of shared ad
 * state and events scheduled on the core. Banner and interstitial objects register a state record
 * with the core when built and remove it when destroyed, while the rewarded client works on the
 * single record inside the core. A load marks the record pending and its outcome comes back later
 * through Core::apply(). A full-screen show needs a finished load first and uses it up, so showing
 * again takes another load.
 */
#include "frameworks/adnet/kelmo.h"

#include "frameworks/adnet/core.h"

namespace tz::adnet {

using detail::Core;
using Type = NetworkEvent::Type;

namespace {
NetworkEvent event(AdKind kind, Type type, uint64_t adId, uint64_t showing) {
  NetworkEvent e;
  e.kind = kind;
  e.type = type;
  e.adId = adId;
  e.showing = showing;
  return e;
}
}  // namespace

BannerView::BannerView(World& world, const std::string& adUnitId, AdSize size, AdPosition position)
    : core_(world.system<AdNetworks>().coreHandle()), st_(std::make_shared<detail::BannerState>()) {
  // Counting up before use makes the first id 1; an event with adId 0 addresses the whole list
  // instead of one ad.
  st_->id = ++core_->lastAdId;
  st_->unit = adUnitId;
  st_->size = size;
  st_->position = position;
  core_->banners.push_back(st_);
}

BannerView::~BannerView() { std::erase(core_->banners, st_); }

void BannerView::loadAd(const AdRequest&) {
  st_->pending = true;
  core_->requestLoad(AdKind::Banner, st_->id, st_->unit);
}
void BannerView::show() { st_->visible = true; }
void BannerView::hide() { st_->visible = false; }
bool BannerView::visible() const { return st_->visible; }
bool BannerView::loaded() const { return st_->loaded; }
const std::string& BannerView::id() const { return st_->unit; }
AdSize BannerView::size() const { return st_->size; }
AdPosition BannerView::position() const { return st_->position; }

InterstitialAd::InterstitialAd(World& world, const std::string& adUnitId)
    : core_(world.system<AdNetworks>().coreHandle()), st_(std::make_shared<detail::InterstitialState>()) {
  st_->id = ++core_->lastAdId;
  st_->unit = adUnitId;
  st_->owner = this;
  core_->interstitials.push_back(st_);
}

InterstitialAd::~InterstitialAd() {
  // Events already on their way find no owner and raise nothing.
  st_->owner = nullptr;
  // apply() may be holding its own reference to this state, so leaving the list does not free it
  // at once; the cleared owner is what stops that pass.
  std::erase(core_->interstitials, st_);
}

void InterstitialAd::loadAd(const AdRequest&) {
  st_->pending = true;
  // Records that a load was asked for, not that it succeeded; scripted answers skip interstitials
  // without it.
  st_->everLoaded = true;
  core_->requestLoad(AdKind::Interstitial, st_->id, st_->unit);
}

bool InterstitialAd::isLoaded() const { return st_->loaded; }
const std::string& InterstitialAd::id() const { return st_->unit; }

void InterstitialAd::show() {
  if (!st_->loaded || st_->showing.token) return;
  st_->loaded = false;
  core_->startShowing(st_->showing, core_->config.interstitialSeconds);
  ++core_->showCount[static_cast<int>(AdKind::Interstitial)];
  // The countdown is 0 in manual mode, so no close is scheduled and the ad stays up until a
  // scripted close or the overlay button ends it.
  if (st_->showing.seconds > 0)
    core_->schedule(event(AdKind::Interstitial, Type::Closed, st_->id, st_->showing.token),
                    st_->showing.seconds);
}

RewardBasedVideoAd& RewardBasedVideoAd::Instance(World& world) {
  return *world.system<AdNetworks>().core().rewardedClient;
}

void RewardBasedVideoAd::loadAd(const AdRequest&, const std::string& adUnitId) {
  auto& st = core_.rewarded;
  st.unit = adUnitId;
  st.pending = true;
  st.everLoaded = true;
  core_.lastRewardedId = adUnitId;
  core_.requestLoad(AdKind::Rewarded, 0, adUnitId);
}

bool RewardBasedVideoAd::isLoaded() const { return core_.rewarded.loaded; }

void RewardBasedVideoAd::show() {
  auto& st = core_.rewarded;
  if (!st.loaded || st.showing.token) return;
  st.loaded = false;
  st.rewardEarned = false;
  core_.startShowing(st.showing, core_.config.rewardedSeconds);
  ++core_.showCount[static_cast<int>(AdKind::Rewarded)];
  uint64_t token = st.showing.token;
  // Both events are queued before show() returns, in this order, but their handlers run in a later
  // drain, not inside this call.
  core_.schedule(event(AdKind::Rewarded, Type::Opening, 0, token), 0);
  core_.schedule(event(AdKind::Rewarded, Type::Started, 0, token), 0);
  // Only the reward is timed, never the close: the video stays on screen after its countdown until
  // something closes it. In manual mode the reward comes from AdNetworks::reward().
  if (!core_.config.manual) {
    NetworkEvent r = event(AdKind::Rewarded, Type::Rewarded, 0, token);
    r.amount = core_.config.rewardAmount;
    r.rewardType = core_.config.rewardType;
    core_.schedule(r, st.showing.seconds);
  }
}

}  // namespace tz::adnet
