// Runner additions of the front end: immediate-mode labels, HTTP requests, textures,
// stored ranges, and waiting for answers from other threads.
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "app/game.h"
#include "app/runner.h"
#include "engine/prefs.h"
#include "engine/render.h"
#include "engine/world.h"

namespace tz {
namespace {

using Outcome = Runner::Outcome;
constexpr auto quote = &Runner::quote;
constexpr auto needText = &Runner::needText;

const std::vector<std::string>& lastLabels(Runner& r) {
  if (RecordingGui* g = r.game().recordingGui()) return g->lastPassLabels();
  return r.world().gui().lastPassLabels();
}

// "Name/Child/..." by object names, or a REF.
GameObject* objectByPath(Runner& r, const std::string& path) {
  if (path.find('.') != std::string::npos && Runner::checkRef(path).empty()) return r.resolveRef(path);
  auto slash = path.find('/');
  GameObject* o = r.world().findAny(path.substr(0, slash));
  if (o && slash != std::string::npos) o = o->findChildPath(path.substr(slash + 1));
  return alive(o) ? o : nullptr;
}

const bool registered = [] {
  auto& exp = Runner::expectations();
  auto& cmd = Runner::commands();

  // waitfor SECONDS EXPECTATION...: runs frames until the expectation holds, for answers
  // from other threads (HTTP) whose arrival no frame count can fix.
  cmd["waitfor"] = {2, 12,
                    [](const ScriptLine& l) -> std::string {
                      auto s = Runner::number(l.word(1));
                      if (!s || *s <= 0 || *s > 120) return "waitfor takes SECONDS (up to 120), then an expectation";
                      auto it = Runner::expectations().find(l.word(2));
                      if (it == Runner::expectations().end()) return "unknown expectation \"" + l.word(2) + "\"";
                      size_t args = l.size() - 3;
                      if (args < it->second.minArgs || args > it->second.maxArgs) return "wrong number of arguments";
                      return it->second.validate ? it->second.validate(l, 3) : std::string();
                    },
                    [](Runner& r, const ScriptLine& l) {
                      const auto& e = Runner::expectations().at(l.word(2));
                      auto until = std::chrono::steady_clock::now() +
                                   std::chrono::duration<double>(*Runner::number(l.word(1)));
                      Outcome o = e.check(r, l, 3);
                      while (!o.ok && std::chrono::steady_clock::now() < until) {
                        std::this_thread::sleep_for(std::chrono::milliseconds(2));
                        r.runFrames(1);
                        o = e.check(r, l, 3);
                      }
                      if (!o.ok) r.fail(l, o.expected + " within " + l.word(1) + " s", o.got);
                    }};

  exp["prefrange"] = {3, 3,
                      [](const ScriptLine& l, size_t a) -> std::string {
                        if (!Runner::integer(l.word(a + 1)) || !Runner::integer(l.word(a + 2)))
                          return "expect prefrange takes KEY LO HI (whole numbers)";
                        return "";
                      },
                      [](Runner& r, const ScriptLine& l, size_t a) {
                        int v = r.world().prefs().getInt(l.word(a));
                        int lo = *Runner::integer(l.word(a + 1)), hi = *Runner::integer(l.word(a + 2));
                        return Outcome{v >= lo && v <= hi,
                                       "prefrange " + l.word(a) + " " + l.word(a + 1) + " " + l.word(a + 2),
                                       std::to_string(v)};
                      }};
  exp["texture"] = {2, 2,
                    [](const ScriptLine& l, size_t a) { return needText(l, a + 1); },
                    [](Runner& r, const ScriptLine& l, size_t a) {
                      GameObject* o = objectByPath(r, l.word(a));
                      auto* mr = o ? o->getComponent<MeshRenderer>() : nullptr;
                      const Texture* t = mr ? mr->drawnMaterial().mainTexture() : nullptr;
                      std::string got = !mr ? "no renderer" : t ? quote(t->path()) : "no texture";
                      return Outcome{t && t->path() == l.word(a + 1), "texture " + quote(l.word(a + 1)), got};
                    }};

  exp["gui"] = {1, 1, needText, [](Runner& r, const ScriptLine& l, size_t a) {
                  const auto& labels = lastLabels(r);
                  bool has = false;
                  for (auto& t : labels) has = has || t == l.word(a);
                  return Outcome{has, "gui " + quote(l.word(a)),
                                 std::to_string(labels.size()) + " other labels" +
                                     (labels.empty() ? "" : ", first " + quote(labels.front()))};
                }};
  exp["guicount"] = {1, 1,
                     [](const ScriptLine& l, size_t a) {
                       auto n = Runner::integer(l.word(a));
                       return n && *n >= 0 ? std::string() : "\"" + l.word(a) + "\" is not a count";
                     },
                     [](Runner& r, const ScriptLine& l, size_t a) {
                       size_t n = lastLabels(r).size();
                       return Outcome{static_cast<int>(n) == *Runner::integer(l.word(a)), "guicount " + l.word(a),
                                      std::to_string(n)};
                     }};
  exp["request"] = {1, 1, needText, [](Runner& r, const ScriptLine& l, size_t a) {
                      const auto& sent = r.world().http().requested();
                      bool has = false;
                      for (auto& u : sent) has = has || u == l.word(a);
                      // The addresses can hold the private code: show only how many there were.
                      return Outcome{has, "request " + quote(l.word(a)),
                                     std::to_string(sent.size()) + " other requests"};
                    }};
  return true;
}();

}  // namespace
}  // namespace tz
