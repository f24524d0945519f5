// The runner's ad commands and expectations. Each `ad` command has the simulated
// network raise its event on the network's own thread; the handler runs on the main
// thread at the start of the next frame.
#include <set>
#include <string>

#include "ads/ad_networks.h"
#include "app/game.h"
#include "app/runner.h"
#include "engine/world.h"

namespace tz {
namespace {

using Outcome = Runner::Outcome;
constexpr auto quote = &Runner::quote;
using adnet::AdKind;

std::string oneOf(const std::string& word, const std::set<std::string>& allowed, const std::string& what) {
  if (allowed.count(word)) return "";
  std::string list;
  for (auto& a : allowed) list += (list.empty() ? "" : "|") + a;
  return what + " is " + list + ", got \"" + word + "\"";
}

std::string validateAd(const ScriptLine& l) {
  const std::string& what = l.word(1);
  auto args = [&](size_t n) -> std::string {
    return l.size() == n + 2 ? "" : "ad " + what + " takes " + std::to_string(n) + " argument(s)";
  };
  if (what == "complete" || what == "close") {
    if (auto e = args(1); !e.empty()) return e;
    return oneOf(l.word(2), {"interstitial", "rewarded"}, "the ad");
  }
  if (what == "fail") {
    if (auto e = args(2); !e.empty()) return e;
    if (l.word(2) != "rewarded") return "only the rewarded video can be failed";
    return l.words[3].quoted ? "" : "expected a \"MESSAGE\" in double quotes";
  }
  if (what == "reward") {
    if (auto e = args(2); !e.empty()) return e;
    if (std::string e = Runner::needNumber(l, 2); !e.empty()) return e;
    return l.words[3].quoted ? "" : "expected a \"TYPE\" in double quotes";
  }
  if (what == "tarvo-ready") {
    if (auto e = args(1); !e.empty()) return e;
    return oneOf(l.word(2), {"true", "false"}, "readiness");
  }
  if (what == "tarvo-result") {
    if (auto e = args(1); !e.empty()) return e;
    return oneOf(l.word(2), {"finished", "skipped", "failed"}, "the result");
  }
  return "unknown ad command \"" + what + "\"";
}

void runAd(Runner& r, const ScriptLine& l) {
  adnet::AdNetworks& n = adNetworks(r.world());
  const std::string& what = l.word(1);
  if (what == "complete") {
    if (l.word(2) == "interstitial")
      n.completeInterstitial();
    else
      n.completeRewarded();
  } else if (what == "fail") {
    n.failRewarded(l.word(3));
  } else if (what == "close") {
    if (l.word(2) == "interstitial")
      n.closeInterstitial();
    else
      n.closeRewarded();
  } else if (what == "reward") {
    n.reward(*Runner::number(l.word(2)), l.word(3));
  } else if (what == "tarvo-ready") {
    n.setTarvoReady(l.word(2) == "true");
  } else if (what == "tarvo-result") {
    const std::string& res = l.word(2);
    n.tarvoResult(res == "finished" ? adnet::ShowResult::Finished
                  : res == "skipped" ? adnet::ShowResult::Skipped
                                     : adnet::ShowResult::Failed);
  }
}

AdKind kindOf(const std::string& w) {
  if (w == "interstitial") return AdKind::Interstitial;
  if (w == "rewarded") return AdKind::Rewarded;
  return AdKind::Tarvo;
}

std::string validateExpectAd(const ScriptLine& l, size_t a) {
  auto count = [&](size_t n) -> std::string {
    return l.size() == a + n ? "" : "expect ad " + l.word(a) + " takes " + std::to_string(n - 1) + " argument(s)";
  };
  if (l.size() <= a) return "expect ad needs what to check";
  const std::string& what = l.word(a);
  if (what == "banner") {
    if (auto e = count(3); !e.empty()) return e;
    adnet::AdPosition p;
    adnet::AdSize s;
    if (!adnet::AdNetworks::slotFromName(l.word(a + 1), p, s))
      return "SLOT is topLeft topRight topCentre bottomLeft bottomRight bottomCentre or medium, got \"" +
             l.word(a + 1) + "\"";
    return oneOf(l.word(a + 2), {"shown", "hidden", "none"}, "the banner state");
  }
  if (what == "interstitial" || what == "rewarded" || what == "tarvo") {
    if (what == "tarvo" && l.size() > a + 1 && l.word(a + 1) == "initialized") {
      if (auto e = count(3); !e.empty()) return e;
      return oneOf(l.word(a + 2), {"true", "false"}, "initialized");
    }
    if (what == "rewarded" && l.size() > a + 1 && l.word(a + 1) == "id") {
      if (auto e = count(3); !e.empty()) return e;
      return l.words[a + 2].quoted ? "" : "expected an \"ID\" in double quotes";
    }
    if (auto e = count(3); !e.empty()) return e;
    const std::string& counter = l.word(a + 1);
    if (counter != "shows" && counter != "loads") return "expected shows or loads, got \"" + counter + "\"";
    if (counter == "loads" && what == "tarvo") return "the second network has no load count";
    auto n = Runner::integer(l.word(a + 2));
    return n && *n >= 0 ? "" : "\"" + l.word(a + 2) + "\" is not a count";
  }
  return "unknown ad expectation \"" + what + "\"";
}

Outcome checkExpectAd(Runner& r, const ScriptLine& l, size_t a) {
  adnet::AdNetworks& n = adNetworks(r.world());
  const std::string& what = l.word(a);
  std::string head = "ad " + what + " " + l.word(a + 1) + " ";
  if (what == "banner") {
    adnet::AdPosition p;
    adnet::AdSize s;
    adnet::AdNetworks::slotFromName(l.word(a + 1), p, s);
    adnet::BannerSlotState st = n.bannerSlot(p, s);
    std::string got = st == adnet::BannerSlotState::Shown    ? "shown"
                      : st == adnet::BannerSlotState::Hidden ? "hidden"
                                                             : "none";
    return Outcome{got == l.word(a + 2), head + l.word(a + 2), head + got};
  }
  if (what == "tarvo" && l.word(a + 1) == "initialized") {
    std::string got = n.tarvoInitialized() ? "true" : "false";
    return Outcome{got == l.word(a + 2), head + l.word(a + 2), head + got};
  }
  if (what == "rewarded" && l.word(a + 1) == "id") {
    const std::string& got = n.lastRewardedId();
    return Outcome{got == l.word(a + 2), head + quote(l.word(a + 2)), head + quote(got)};
  }
  AdKind kind = kindOf(what);
  int got = l.word(a + 1) == "shows" ? n.shows(kind) : n.loads(kind);
  int want = *Runner::integer(l.word(a + 2));
  return Outcome{got == want, head + l.word(a + 2), head + std::to_string(got)};
}

const bool registered = [] {
  Runner::commands()["ad"] = {2, 3, validateAd, runAd};
  Runner::expectations()["ad"] = {1, 3, validateExpectAd, checkExpectAd};
  return true;
}();

}  // namespace
}  // namespace tz
