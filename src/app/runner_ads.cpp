// The runner's ad commands and expectations. Each `ad` command has the simulated
// network raise its event on the network's own thread; the handler runs on the main
// thread at the start of the next frame.
#include <string>

#include "ads/ad_networks.h"
#include "app/game.h"
#include "app/runner.h"
#include "engine/world.h"

namespace tz {
namespace {

using A = ArgSpec;
// A using declaration at namespace scope cannot name a class member, so a pointer to the static
// function gives the short name.
constexpr auto quote = &Runner::quote;
using adnet::AdKind;

// Compares for equality, not "at least". Both texts share one head, so a failure reads like the
// script line: expected ad rewarded shows 2, got ad rewarded shows 1. Any `which` other than
// "shows" reads the loads.
Outcome counter(Runner& r, AdKind kind, const std::string& what, const std::string& which, int want) {
  adnet::AdNetworks& n = adNetworks(r.world());
  int got = which == "shows" ? n.shows(kind) : n.loads(kind);
  std::string head = "ad " + what + " " + which + " ";
  return Outcome{got == want, head + std::to_string(want), head + std::to_string(got)};
}

}  // namespace

// No argument here is optional, so convertArgs has already made sure that each index the lambdas
// read exists. The commands leave `recorded` at its default of true, so a recording keeps them.
void addAdCommands(RunnerTables& t) {
  // The order matters: the commands below take position 0 as interstitial and anything else as
  // rewarded.
  const auto kind = A::oneOf({"interstitial", "rewarded"});
  t.add("ad complete", Command{{kind}, nullptr, [](Runner& r, const Args& a) {
                                 auto& n = adNetworks(r.world());
                                 a.i(0) == 0 ? n.completeInterstitial() : n.completeRewarded();
                               }});
  // The single choice makes the word "rewarded" obligatory and refuses "ad fail interstitial" when
  // the script is read. The message is therefore argument 1.
  t.add("ad fail", Command{{A::oneOf({"rewarded"}), A::text("MESSAGE")},
                           nullptr,
                           [](Runner& r, const Args& a) { adNetworks(r.world()).failRewarded(a.s(1)); }});
  t.add("ad close", Command{{kind}, nullptr, [](Runner& r, const Args& a) {
                              auto& n = adNetworks(r.world());
                              a.i(0) == 0 ? n.closeInterstitial() : n.closeRewarded();
                            }});
  // AMOUNT has only the wide default limits of number(), so fractions and negative amounts pass.
  t.add("ad reward", Command{{A::number("AMOUNT"), A::text("TYPE")}, nullptr, [](Runner& r, const Args& a) {
                               adNetworks(r.world()).reward(a.n(0), a.s(1));
                             }});
  t.add("ad tarvo-ready", Command{{A::boolean()}, nullptr, [](Runner& r, const Args& a) {
                                    adNetworks(r.world()).setTarvoReady(a.on(0));
                                  }});
  t.add("ad tarvo-result",
        Command{{A::oneOf({"finished", "skipped", "failed"})}, nullptr, [](Runner& r, const Args& a) {
                  // Indexed by the position of the chosen word, so this array must keep the order
                  // and length of the choices above.
                  const adnet::ShowResult results[] = {adnet::ShowResult::Finished,
                                                       adnet::ShowResult::Skipped, adnet::ShowResult::Failed};
                  adNetworks(r.world()).tarvoResult(results[a.i(0)]);
                }});

  // SLOT is a plain word to convertArgs, so the check tries the name while the script is read, and
  // a wrong one stops the script before it runs.
  t.add("ad banner",
        Expectation{{A::word("SLOT"), A::oneOf({"shown", "hidden", "none"})},
                    [](Args& a) -> std::string {
                      // Only whether the name converts matters here; position and size are dropped
                      // and worked out again in the test.
                      adnet::AdPosition p;
                      adnet::AdSize s;
                      if (adnet::AdNetworks::slotFromName(a.s(0), p, s)) return "";
                      return "SLOT is topLeft topRight topCentre bottomLeft bottomRight bottomCentre "
                             "or medium, got \"" +
                             a.s(0) + "\"";
                    },
                    [](Runner& r, const Args& a) {
                      adnet::AdPosition p;
                      adnet::AdSize s;
                      // The result can be ignored because the check has already accepted this
                      // name.
                      adnet::AdNetworks::slotFromName(a.s(0), p, s);
                      adnet::BannerSlotState st = adNetworks(r.world()).bannerSlot(p, s);
                      // The state is put into the same words the script uses, so one string
                      // comparison decides; any state but Shown and Hidden reads as "none".
                      std::string got = st == adnet::BannerSlotState::Shown    ? "shown"
                                        : st == adnet::BannerSlotState::Hidden ? "hidden"
                                                                               : "none";
                      std::string head = "ad banner " + a.s(0) + " ";
                      return Outcome{got == a.s(1), head + a.s(1), head + got};
                    }});
  const auto which = A::oneOf({"shows", "loads"});
  // count() starts at 0, so a negative N is refused when the script is read.
  t.add("ad interstitial", Expectation{{which, A::count("N")}, nullptr, [](Runner& r, const Args& a) {
                                         return counter(r, AdKind::Interstitial, "interstitial", a.s(0),
                                                        a.i(1));
                                       }});
  t.add("ad rewarded", Expectation{{which, A::count("N")}, nullptr, [](Runner& r, const Args& a) {
                                     return counter(r, AdKind::Rewarded, "rewarded", a.s(0), a.i(1));
                                   }});
  // "shows" is part of the key here, not an argument, so N is argument 0.
  t.add("ad tarvo shows", Expectation{{A::count("N")}, nullptr, [](Runner& r, const Args& a) {
                                        return counter(r, AdKind::Tarvo, "tarvo", "shows", a.i(0));
                                      }});
  // Longer than "ad rewarded", so the longest match picks it whenever "id" follows. The comparison
  // is exact, and the quotes make an empty id visible in the message.
  t.add(
      "ad rewarded id",
      Expectation{
          {A::text("ID")}, nullptr, [](Runner& r, const Args& a) {
            const std::string& got = adNetworks(r.world()).lastRewardedId();
            return Outcome{got == a.s(0), "ad rewarded id " + quote(a.s(0)), "ad rewarded id " + quote(got)};
          }});
  t.add("ad tarvo initialized",
        Expectation{
            {A::boolean()}, nullptr, [](Runner& r, const Args& a) {
              // Spelt as boolean() spells its choices, so comparing with the word as written is
              // enough.
              std::string got = adNetworks(r.world()).tarvoInitialized() ? "true" : "false";
              return Outcome{got == a.s(0), "ad tarvo initialized " + a.s(0), "ad tarvo initialized " + got};
            }});
}

}  // namespace tz
