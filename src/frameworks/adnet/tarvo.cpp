/*
 * Keeps the client state of the second network in the shared core and turns requests into events
 * scheduled there. Initialization schedules a fetch and a timed show schedules its own result,
 * while each callback is stored under the token that its result event carries.
 */
#include "frameworks/adnet/tarvo.h"

#include "frameworks/adnet/core.h"

namespace tz::adnet {

Tarvo& Tarvo::Instance(World& world) { return *world.system<AdNetworks>().core().tarvoClient; }

bool Tarvo::isInitialized() const { return core_.tarvo.initialized; }
bool Tarvo::testMode() const { return core_.tarvo.testMode; }

void Tarvo::initialize(const std::string& gameId, bool testMode) {
  auto& st = core_.tarvo;
  if (st.initialized) return;
  st.initialized = true;
  st.gameId = gameId;
  st.testMode = testMode;
  // An unknown game never gets an ad; scripted runs set readiness themselves.
  if (gameId.empty() || core_.config.manual) return;
  NetworkEvent e;
  e.kind = AdKind::Tarvo;
  e.type = NetworkEvent::Type::TarvoFetch;
  core_.schedule(e, core_.config.latencySeconds);
}

bool Tarvo::isReady() const {
  auto& st = core_.tarvo;
  // A running showing holds a nonzero token, so a show asked for during it counts as not ready.
  return st.initialized && st.ready && !st.showing.token;
}

void Tarvo::show() { show(nullptr); }

void Tarvo::show(std::function<void(ShowResult)> resultCallback) {
  auto& st = core_.tarvo;
  NetworkEvent e;
  e.kind = AdKind::Tarvo;
  e.type = NetworkEvent::Type::TarvoResult;
  if (!isReady()) {
    if (!resultCallback) return;
    // The failure gets a token of its own, so it can't be mixed up with a showing still running,
    // and it is scheduled rather than called from inside show().
    e.showing = core_.nextToken();
    e.result = ShowResult::Failed;
    st.callbacks[e.showing] = std::move(resultCallback);
    core_.schedule(e, 0);
    return;
  }
  // Showing uses the ad up; the next show fails until ready is set again.
  st.ready = false;
  core_.startShowing(st.showing, core_.config.rewardedSeconds);
  ++core_.showCount[static_cast<int>(AdKind::Tarvo)];
  if (resultCallback) st.callbacks[st.showing.token] = std::move(resultCallback);
  if (st.showing.seconds > 0) {
    e.showing = st.showing.token;
    e.result = ShowResult::Finished;
    core_.schedule(e, st.showing.seconds);
  }
}

}  // namespace tz::adnet
