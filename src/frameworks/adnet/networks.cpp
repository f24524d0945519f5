#include "frameworks/adnet/networks.h"

#include <algorithm>
#include <cmath>

#include "engine/registry.h"
#include "engine/settings.h"
#include "frameworks/adnet/core.h"
#include "platform/std_compat.h"

namespace tz::adnet {

static Registrar<AdNetworkSettings> settingsReg("AdNetworkSettings");

namespace {
constexpr const char* kInvalidUnit = "Invalid ad unit id";
constexpr const char* kNoFill = "No fill";

int index(AdKind k) { return static_cast<int>(k); }

// Maps NaN, infinities and negatives to 0 and caps the rest at an hour: -1 gives 0, 7200 gives
// 3600. That keeps the later conversion to clock ticks in range.
double clampSeconds(double s) { return std::isfinite(s) && s > 0 ? std::min(s, 3600.0) : 0.0; }

AdNetworkConfig sanitized(AdNetworkConfig c) {
  c.latencySeconds = clampSeconds(c.latencySeconds);
  c.interstitialSeconds = clampSeconds(c.interstitialSeconds);
  c.rewardedSeconds = clampSeconds(c.rewardedSeconds);
  // The finite check comes first because clamp would let NaN through; 1.7 becomes 1 and NaN
  // becomes 0.
  c.fillRate = std::isfinite(c.fillRate) ? std::clamp(c.fillRate, 0.0, 1.0) : 0.0;
  if (!std::isfinite(c.rewardAmount)) c.rewardAmount = 0;
  return c;
}

// A 30 second countdown gives 18 after 12 seconds and stays at 0 from 30 on; a showing without a
// countdown gives 0 too.
double secondsLeft(const detail::ShowingInfo& s) {
  if (s.seconds <= 0) return 0;
  double gone = std::chrono::duration<double>(detail::SteadyClock::now() - s.since).count();
  return std::max(0.0, s.seconds - gone);
}
}  // namespace

AdDimensions dimensions(AdSize size) {
  return size == AdSize::MediumRectangle ? AdDimensions{300, 250} : AdDimensions{320, 50};
}

const char* showResultName(ShowResult r) {
  switch (r) {
    case ShowResult::Finished:
      return "Finished";
    case ShowResult::Skipped:
      return "Skipped";
    case ShowResult::Failed:
      return "Failed";
  }
  // Reached only by a value outside the enumerators.
  return "Failed";
}

namespace detail {

Core::Core(MainQueue& queue) : queue_(&queue) {
  rewardedClient.reset(new RewardBasedVideoAd(*this));
  tarvoClient.reset(new Tarvo(*this));
  if constexpr (kHaveThreads) worker_ = std::thread([this] { workerLoop(); });
}

Core::~Core() { stop(); }

// The lock is released before the join, because the worker needs the mutex to see stopping_ and
// leave its loop. A second call returns early, so the destructor may follow an explicit stop.
// Events already posted still reach apply(), since their closures keep the Core alive.
void Core::stop() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (stopping_) return;
    stopping_ = true;
    queue_ = nullptr;
    waiting_.clear();
  }
  wake_.notify_all();
  posted_.notify_all();
  if (worker_.joinable()) worker_.join();
}

void Core::raise(const NetworkEvent& e) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!queue_) return;
  // Posting under the lock keeps stop() from clearing queue_ between the check and the use.
  queue_->post([self = shared_from_this(), e] { self->apply(e); });
}

void Core::schedule(const NetworkEvent& e, double delaySeconds) {
  std::unique_lock<std::mutex> lock(mutex_);
  if (stopping_) return;
  uint64_t seq = ++lastSeq_;
  auto due = SteadyClock::now() +
             std::chrono::duration_cast<SteadyClock::duration>(std::chrono::duration<double>(delaySeconds));
  jobs_.push_back({due, seq, e});
  std::push_heap(jobs_.begin(), jobs_.end(), std::greater<>{});
  bool wait = delaySeconds <= 0;
  if constexpr (!kHaveThreads) {
    // No worker: the main queue looks at the due jobs once a frame.
    if (!polling_) {
      polling_ = true;
      queue_->post([self = shared_from_this()] { self->pollDue(); });
    }
    if (wait) postDue(lock);
    return;
  }
  if (wait) waiting_.insert(seq);
  wake_.notify_one();
  if (wait) posted_.wait(lock, [&] { return stopping_ || !waiting_.count(seq); });
}

void Core::postDue(std::unique_lock<std::mutex>&) {
  while (!jobs_.empty() && SteadyClock::now() >= jobs_.front().due) {
    std::pop_heap(jobs_.begin(), jobs_.end(), std::greater<>{});
    Job job = std::move(jobs_.back());
    jobs_.pop_back();
    queue_->post([self = shared_from_this(), e = std::move(job.event)] { self->apply(e); });
  }
}

void Core::pollDue() {
  std::unique_lock<std::mutex> lock(mutex_);
  polling_ = false;
  if (stopping_ || !queue_) return;
  postDue(lock);
  if (!jobs_.empty()) {
    polling_ = true;
    queue_->post([self = shared_from_this()] { self->pollDue(); });
  }
}

void Core::workerLoop() {
  std::unique_lock<std::mutex> lock(mutex_);
  while (!stopping_) {
    if (jobs_.empty()) {
      // No predicate is needed: after any wakeup, spurious or not, the loop checks stopping_ and
      // the heap again.
      wake_.wait(lock);
      continue;
    }
    // A copy, because the wait below drops the lock and a push may then move the heap's storage.
    // If a job due in 1 second arrives while the worker sleeps towards one due in 30, the notify
    // wakes it and the next pass picks up the earlier time.
    auto due = jobs_.front().due;
    if (SteadyClock::now() < due) {
      wake_.wait_until(lock, due);
      continue;
    }
    std::pop_heap(jobs_.begin(), jobs_.end(), std::greater<>{});
    Job job = std::move(jobs_.back());
    jobs_.pop_back();
    // queue_ cannot be null here: stop() clears it together with setting stopping_, and the lock
    // has been held since the loop tested that flag.
    queue_->post([self = shared_from_this(), e = std::move(job.event)] { self->apply(e); });
    // Only after the post, so the waiting main thread returns with its event already in the queue.
    if (waiting_.erase(job.seq)) posted_.notify_all();
  }
}

// The pointer is borrowed from the list and is good only while the banner stays registered; null
// means no live banner has this id.
BannerState* Core::banner(uint64_t id) {
  for (auto& b : banners)
    if (b->id == id) return b.get();
  return nullptr;
}

InterstitialState* Core::interstitial(uint64_t id) {
  for (auto& i : interstitials)
    if (i->id == id) return i.get();
  return nullptr;
}

bool Core::fill() { return rng.unit() < config.fillRate; }

void Core::startShowing(ShowingInfo& s, double seconds) {
  // A fresh token each time makes events still under way for the previous showing stop matching.
  s.token = nextToken();
  s.since = SteadyClock::now();
  s.seconds = config.manual ? 0 : seconds;
}

// Decides the outcome at the time of the request; the latency only delays its delivery. The
// request is counted even when it is refused or left for a script to answer.
void Core::requestLoad(AdKind kind, uint64_t adId, const std::string& unit) {
  ++loadCount[index(kind)];
  NetworkEvent e;
  e.kind = kind;
  e.adId = adId;
  // An empty id fails without latency, in manual mode as well, since this comes before the manual
  // check.
  if (unit.empty()) {
    e.type = NetworkEvent::Type::FailedToLoad;
    e.message = kInvalidUnit;
    schedule(e, 0);
    return;
  }
  // Banners have no load command of their own; scripted runs fill them at once.
  if (config.manual && kind != AdKind::Banner) return;
  if (fill()) {
    e.type = NetworkEvent::Type::Loaded;
  } else {
    e.type = NetworkEvent::Type::FailedToLoad;
    e.message = kNoFill;
  }
  schedule(e, config.manual ? 0 : config.latencySeconds);
}

// Runs on the main thread from the queue. State is updated before the matching event is raised, so
// a handler sees the new state and may load or show again from inside it.
void Core::apply(const NetworkEvent& e) {
  using T = NetworkEvent::Type;
  // Accepts an event only while something is showing, and only if it names no token or the current
  // one. If showing 5 is closed by button and showing 6 begins, the countdown close for 5 is
  // ignored when it arrives.
  auto matches = [&](const ShowingInfo& s) { return s.token && (!e.showing || e.showing == s.token); };
  switch (e.kind) {
    case AdKind::Banner: {
      for (auto& b : banners) {
        // An adId of 0 reaches every banner. A failed load clears pending below but leaves an
        // earlier loaded ad in place.
        if (e.adId && e.adId != b->id) continue;
        if (e.type == T::Loaded) b->loaded = true;
        if (e.type == T::Loaded || e.type == T::FailedToLoad) b->pending = false;
      }
      break;
    }
    case AdKind::Interstitial: {
      // Each target held by value: a handler may destroy or create interstitials.
      auto handle = [&](std::shared_ptr<InterstitialState> st) {
        InterstitialAd* ad = st->owner;
        if (!ad) return;
        if (e.type == T::Loaded) {
          st->pending = false;
          st->loaded = true;
          ad->OnAdLoaded.raise(*ad, {});
        } else if (e.type == T::FailedToLoad) {
          st->pending = false;
          ad->OnAdFailedToLoad.raise(*ad, {e.message});
        } else if (e.type == T::Closed && matches(st->showing)) {
          st->showing = {};
          ad->OnAdClosed.raise(*ad, {});
        }
      };
      if (e.adId) {
        for (auto& st : interstitials)
          if (st->id == e.adId) {
            handle(st);
            // Leaving at once matters: the handler may have changed the list, which would
            // invalidate this loop's iterator.
            break;
          }
      } else if (interstitials.size() == 1) {
        handle(interstitials.front());
      } else {
        // The copied list keeps the loop valid while handlers create or destroy ads; one destroyed
        // during the pass has no owner left and is skipped.
        auto targets = interstitials;
        for (auto& st : targets) handle(st);
      }
      break;
    }
    case AdKind::Rewarded: {
      RewardBasedVideoAd& ad = *rewardedClient;
      RewardedState& st = rewarded;
      switch (e.type) {
        case T::Loaded:
          st.pending = false;
          st.loaded = true;
          ad.OnAdLoaded.raise(ad, {});
          break;
        case T::FailedToLoad:
          st.pending = false;
          ad.OnAdFailedToLoad.raise(ad, {e.message});
          break;
        case T::Opening:
          if (matches(st.showing)) ad.OnAdOpening.raise(ad, {});
          break;
        case T::Started:
          if (matches(st.showing)) ad.OnAdStarted.raise(ad, {});
          break;
        case T::Rewarded:
          // Closing the video clears its token, so a reward still on its way no longer matches and
          // is dropped.
          if (matches(st.showing)) {
            st.rewardEarned = true;
            ad.OnAdRewarded.raise(ad, {e.amount, e.rewardType});
          }
          break;
        case T::Closed:
          if (matches(st.showing)) {
            st.showing = {};
            ad.OnAdClosed.raise(ad, {});
          }
          break;
        default:
          break;
      }
      break;
    }
    case AdKind::Tarvo: {
      TarvoState& st = tarvo;
      if (e.type == T::TarvoReady) {
        st.ready = e.ready;
      } else if (e.type == T::TarvoFetch) {
        // A fetch that arrives after readiness was set some other way, or after the switch to
        // manual mode, ends here and does not retry.
        if (!st.initialized || st.ready || config.manual) break;
        if (fill()) {
          st.ready = true;
        } else {
          NetworkEvent again;
          again.kind = AdKind::Tarvo;
          again.type = T::TarvoFetch;
          // The half-second floor keeps a zero latency from retrying on each drain while nothing
          // fills: 0.2 becomes 0.5, 2 stays 2.
          schedule(again, std::max(config.latencySeconds, 0.5));
        }
      } else if (e.type == T::TarvoResult) {
        uint64_t token = e.showing ? e.showing : st.showing.token;
        if (!token) break;
        // A result for an older token still answers that showing's callback, but leaves the one on
        // screen alone.
        bool ended = token == st.showing.token;
        if (ended) st.showing = {};
        auto it = st.callbacks.find(token);
        if (it != st.callbacks.end()) {
          // Taken out of the map before the call, so the callback runs at most once and may itself
          // change the map.
          auto cb = std::move(it->second);
          st.callbacks.erase(it);
          if (cb) cb(e.result);
        }
        // Checked after the callback, which may have altered the state; the next video is fetched
        // only if none is ready.
        if (ended && !config.manual && !st.ready) {
          NetworkEvent fetch;
          fetch.kind = AdKind::Tarvo;
          fetch.type = T::TarvoFetch;
          schedule(fetch, config.latencySeconds);
        }
      }
      break;
    }
  }
}

}  // namespace detail

AdNetworks::AdNetworks(World& world) : core_(std::make_shared<detail::Core>(world.mainQueue())) {
  AdNetworkConfig c;
  // value() throws on anything but an object, hence the check. Keys that are absent keep the
  // defaults of AdNetworkConfig.
  if (const nlohmann::json* j = world.settings().forClass("AdNetworkSettings"); j && j->is_object()) {
    c.latencySeconds = j->value("latencySeconds", c.latencySeconds);
    c.fillRate = j->value("fillRate", c.fillRate);
    c.interstitialSeconds = j->value("interstitialSeconds", c.interstitialSeconds);
    c.rewardedSeconds = j->value("rewardedSeconds", c.rewardedSeconds);
    c.manual = j->value("manual", c.manual);
    c.rewardAmount = j->value("rewardAmount", c.rewardAmount);
    c.rewardType = j->value("rewardType", c.rewardType);
  }
  core_->config = sanitized(c);
}

// Banners and interstitials share ownership of the core and may outlive this object, so it is
// stopped explicitly instead of relying on its destructor.
AdNetworks::~AdNetworks() { core_->stop(); }

const AdNetworkConfig& AdNetworks::config() const { return core_->config; }
// Affects later decisions only: jobs already scheduled keep the due time and outcome they were
// given.
void AdNetworks::reconfigure(const AdNetworkConfig& c) { core_->config = sanitized(c); }
void AdNetworks::setManual(bool manual) { core_->config.manual = manual; }

void AdNetworks::raise(const NetworkEvent& e) { core_->raise(e); }

namespace {

// Answers the latest load of every interstitial that ever asked, as the network would.
void answerInterstitials(detail::Core& core, NetworkEvent::Type type, const std::string& message) {
  for (auto& st : core.interstitials) {
    // The flag is never reset, so an interstitial answered before is answered again on the next
    // call.
    if (!st->everLoaded) continue;
    NetworkEvent e;
    e.kind = AdKind::Interstitial;
    e.adId = st->id;
    e.type = type;
    e.message = message;
    core.schedule(e, 0);
  }
}

void answerRewarded(detail::Core& core, NetworkEvent::Type type, const std::string& message) {
  if (!core.rewarded.everLoaded) return;
  NetworkEvent e;
  e.kind = AdKind::Rewarded;
  e.type = type;
  e.message = message;
  core.schedule(e, 0);
}

}  // namespace

void AdNetworks::completeInterstitial() { answerInterstitials(*core_, NetworkEvent::Type::Loaded, ""); }

void AdNetworks::failInterstitial(const std::string& message) {
  answerInterstitials(*core_, NetworkEvent::Type::FailedToLoad, message);
}

void AdNetworks::completeRewarded() { answerRewarded(*core_, NetworkEvent::Type::Loaded, ""); }

void AdNetworks::failRewarded(const std::string& message) {
  answerRewarded(*core_, NetworkEvent::Type::FailedToLoad, message);
}

void AdNetworks::closeInterstitial() {
  for (auto& st : core_->interstitials) {
    if (!st->showing.token) continue;
    NetworkEvent e;
    e.kind = AdKind::Interstitial;
    e.adId = st->id;
    // The token ties the close to this showing; if another close is handled first, this one finds
    // no match.
    e.showing = st->showing.token;
    e.type = NetworkEvent::Type::Closed;
    core_->schedule(e, 0);
  }
}

void AdNetworks::closeRewarded() {
  if (!core_->rewarded.showing.token) return;
  NetworkEvent e;
  e.kind = AdKind::Rewarded;
  e.showing = core_->rewarded.showing.token;
  e.type = NetworkEvent::Type::Closed;
  core_->schedule(e, 0);
}

// Pays out without closing the video and may be called repeatedly during one showing; with none on
// screen it does nothing.
void AdNetworks::reward(double amount, const std::string& type) {
  if (!core_->rewarded.showing.token) return;
  NetworkEvent e;
  e.kind = AdKind::Rewarded;
  e.showing = core_->rewarded.showing.token;
  e.type = NetworkEvent::Type::Rewarded;
  e.amount = amount;
  e.rewardType = type;
  core_->schedule(e, 0);
}

// Goes through the queue like the other scripted answers, so the new value is seen only after the
// next drain.
void AdNetworks::setTarvoReady(bool ready) {
  NetworkEvent e;
  e.kind = AdKind::Tarvo;
  e.type = NetworkEvent::Type::TarvoReady;
  e.ready = ready;
  core_->schedule(e, 0);
}

void AdNetworks::tarvoResult(ShowResult result) {
  if (!core_->tarvo.showing.token) return;
  NetworkEvent e;
  e.kind = AdKind::Tarvo;
  e.type = NetworkEvent::Type::TarvoResult;
  e.showing = core_->tarvo.showing.token;
  e.result = result;
  core_->schedule(e, 0);
}

int AdNetworks::shows(AdKind kind) const { return core_->showCount[index(kind)]; }
int AdNetworks::loads(AdKind kind) const { return core_->loadCount[index(kind)]; }
const std::string& AdNetworks::lastRewardedId() const { return core_->lastRewardedId; }
bool AdNetworks::tarvoInitialized() const { return core_->tarvo.initialized; }

// Searches from the newest banner back, so the latest one created for a place decides. The answer
// follows the visible flag alone, even if no ad has loaded yet.
BannerSlotState AdNetworks::bannerSlot(AdPosition position, AdSize size) const {
  for (auto it = core_->banners.rbegin(); it != core_->banners.rend(); ++it)
    if ((*it)->position == position && (*it)->size == size)
      return (*it)->visible ? BannerSlotState::Shown : BannerSlotState::Hidden;
  return BannerSlotState::None;
}

// An unknown name returns false and leaves both outputs untouched.
bool AdNetworks::slotFromName(const std::string& name, AdPosition& position, AdSize& size) {
  static const std::pair<const char*, AdPosition> names[] = {
      {"topLeft", AdPosition::TopLeft},         {"topRight", AdPosition::TopRight},
      {"topCentre", AdPosition::Top},           {"bottomLeft", AdPosition::BottomLeft},
      {"bottomRight", AdPosition::BottomRight}, {"bottomCentre", AdPosition::Bottom}};
  if (name == "medium") {
    position = AdPosition::BottomLeft;
    size = AdSize::MediumRectangle;
    return true;
  }
  for (auto& [n, p] : names)
    if (name == n) {
      position = p;
      size = AdSize::Banner;
      return true;
    }
  return false;
}

void AdNetworks::fillOverlay(std::vector<AdOverlayItem>& out) const {
  // Items are assigned field by field into the caller's slots, so a steady overlay
  // reuses their strings and allocates nothing.
  size_t n = 0;
  auto next = [&]() -> AdOverlayItem& {
    if (n == out.size()) out.emplace_back();
    AdOverlayItem& item = out[n++];
    // A reused slot may hold another kind of ad from the last call, so the fields that not every
    // kind fills in are reset here.
    item.position = AdPosition::TopLeft;
    item.size = AdSize::Banner;
    item.width = item.height = 0;
    item.secondsLeft = 0;
    item.canClose = item.canSkip = item.rewardEarned = false;
    return item;
  };
  for (auto& b : core_->banners) {
    if (!b->visible || !b->loaded) continue;
    AdOverlayItem& item = next();
    item.kind = AdOverlayItem::Kind::Banner;
    item.network = "Kelmo";
    item.adUnitId = b->unit;
    item.position = b->position;
    item.size = b->size;
    AdDimensions d = dimensions(b->size);
    item.width = d.width;
    item.height = d.height;
  }
  // Index of the first full-screen item: from here on, tokens[k] belongs to out[banners + k].
  const size_t banners = n;
  // The full-screen ads with their showing tokens, which order the stack.
  std::vector<uint64_t>& tokens = overlayTokens_;
  tokens.clear();
  auto fullItem = [&](uint64_t token) -> AdOverlayItem& {
    tokens.push_back(token);
    return next();
  };
  for (auto& st : core_->interstitials) {
    if (!st->showing.token) continue;
    AdOverlayItem& item = fullItem(st->showing.token);
    item.kind = AdOverlayItem::Kind::Interstitial;
    item.network = "Kelmo";
    item.adUnitId = st->unit;
    item.secondsLeft = secondsLeft(st->showing);
    item.canClose = true;
  }
  if (core_->rewarded.showing.token) {
    AdOverlayItem& item = fullItem(core_->rewarded.showing.token);
    item.kind = AdOverlayItem::Kind::RewardedVideo;
    item.network = "Kelmo";
    item.adUnitId = core_->rewarded.unit;
    item.secondsLeft = secondsLeft(core_->rewarded.showing);
    item.canClose = true;  // before the reward, closing forfeits it
    item.rewardEarned = core_->rewarded.rewardEarned;
  }
  if (core_->tarvo.showing.token) {
    AdOverlayItem& item = fullItem(core_->tarvo.showing.token);
    item.kind = AdOverlayItem::Kind::Video;
    item.network = "Tarvo";
    item.adUnitId = core_->tarvo.gameId;
    item.secondsLeft = secondsLeft(core_->tarvo.showing);
    item.canSkip = true;
  }
  // Bottom to top by token: a few items, sorted in place by insertion.
  for (size_t i = 1; i < tokens.size(); ++i)
    for (size_t j = i; j > 0 && tokens[j - 1] > tokens[j]; --j) {
      // Both lists are swapped together to stay paired; tokens 7, 9, 8 become 7, 8, 9 and the
      // items follow.
      std::swap(tokens[j - 1], tokens[j]);
      std::swap(out[banners + j - 1], out[banners + j]);
    }
  // Drops slots left over from a call that had more ads.
  out.resize(n);
}

bool AdNetworks::fullScreenShowing() const {
  if (core_->rewarded.showing.token || core_->tarvo.showing.token) return true;
  for (auto& st : core_->interstitials)
    if (st->showing.token) return true;
  return false;
}

void AdNetworks::pressOverlayButton(std::string id) {
  // The topmost full-screen ad is the one shown last.
  uint64_t top = 0;
  AdKind kind = AdKind::Banner;
  uint64_t adId = 0;
  for (auto& st : core_->interstitials)
    if (st->showing.token > top) {
      top = st->showing.token;
      kind = AdKind::Interstitial;
      adId = st->id;
    }
  // adId may still name an interstitial lower in the stack, which does no harm as apply() reads it
  // only for banners and interstitials.
  if (core_->rewarded.showing.token > top) {
    top = core_->rewarded.showing.token;
    kind = AdKind::Rewarded;
  }
  if (core_->tarvo.showing.token > top) {
    top = core_->tarvo.showing.token;
    kind = AdKind::Tarvo;
  }
  if (!top) return;
  NetworkEvent e;
  e.kind = kind;
  e.adId = adId;
  e.showing = top;
  // A button must suit the topmost ad: "close" does nothing on a Tarvo video, "skip" nothing on
  // the other two, and other ids are ignored.
  if (id == "close" && (kind == AdKind::Interstitial || kind == AdKind::Rewarded)) {
    e.type = NetworkEvent::Type::Closed;
  } else if (id == "skip" && kind == AdKind::Tarvo) {
    e.type = NetworkEvent::Type::TarvoResult;
    e.result = ShowResult::Skipped;
  } else {
    return;
  }
  core_->schedule(e, 0);
}

}  // namespace tz::adnet
