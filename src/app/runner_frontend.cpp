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

using A = ArgSpec;
constexpr auto quote = &Runner::quote;

// The game's recording GUI takes precedence when there is one; otherwise the labels come from the
// world's own GUI. Both gui and guicount read through here, so they judge the same list.
const std::vector<std::string>& lastLabels(Runner& r) {
  if (RecordingGui* g = r.game().recordingGui()) return g->lastPassLabels();
  return r.world().gui().lastPassLabels();
}

// "Name/Child/..." by object names, or a REF.
GameObject* objectByPath(Runner& r, const std::string& path) {
  // A dot alone does not make a REF. Text that fails checkRef falls through and is looked up by
  // name, so object names containing a dot still work.
  if (path.find('.') != std::string::npos && Runner::checkRef(path).empty()) return r.resolveRef(path);
  auto slash = path.find('/');
  // For "Car/Body/Wheel" the slash is at 3: "Car" is looked up in the world and "Body/Wheel" below
  // it. Without a slash, substr takes the whole text and the child step is skipped.
  GameObject* o = r.world().findAny(path.substr(0, slash));
  if (o && slash != std::string::npos) o = o->findChildPath(path.substr(slash + 1));
  return alive(o) ? o : nullptr;
}

}  // namespace

void addFrontendCommands(RunnerTables& t) {
  // waitfor SECONDS EXPECTATION...: runs frames until the expectation holds, for answers
  // from other threads (HTTP) whose arrival no frame count can fix. The expectation's
  // words follow the seconds; they are read once, with the line.
  Command waitfor;
  waitfor.args = {A::number("SECONDS", 0.001, 120)};
  for (int k = 0; k < 11; ++k) waitfor.args.push_back(A::any().opt());
  waitfor.recorded = false;
  waitfor.check = [](Args& a) -> std::string {
    std::vector<Token> words;
    for (size_t k = 1; k < a.size(); ++k) words.push_back({a.v[k].word, a.v[k].quoted});
    if (words.empty()) return "waitfor takes SECONDS (up to 120), then an expectation";
    try {
      a.nested = std::make_shared<ParsedExpectation>(parseExpectation(words, 0, ""));
    } catch (const ScriptError& e) {
      return std::string("waitfor: ") + e.what();
    }
    return "";
  };
  waitfor.run = [](Runner& r, const Args& a) {
    const ParsedExpectation& p = *a.nested;
    auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(a.n(0));
    Outcome o = p.e->test(r, p.args);
    while (o.ok == p.negated && std::chrono::steady_clock::now() < until) {
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
      r.runFrames(1);
      o = p.e->test(r, p.args);
    }
    if (o.ok == p.negated)
      r.fail(r.currentLine(), (p.negated ? "not " : "") + o.expected + " within " + a.s(0) + " s", o.got);
  };
  t.add("waitfor", std::move(waitfor));

  t.add("prefrange",
        Expectation{
            {A::word("KEY"), A::integer("LO"), A::integer("HI")}, nullptr, [](Runner& r, const Args& a) {
              int v = r.world().prefs().getInt(a.s(0));
              return Outcome{v >= a.i(1) && v <= a.i(2), "prefrange " + a.s(0) + " " + a.s(1) + " " + a.s(2),
                             std::to_string(v)};
            }});
  t.add("texture",
        Expectation{{A::objectName("NAME"), A::text("PATH")}, nullptr, [](Runner& r, const Args& a) {
                      GameObject* o = objectByPath(r, a.s(0));
                      auto* mr = o ? o->getComponent<MeshRenderer>() : nullptr;
                      const Texture* tex = mr ? mr->drawnMaterial().mainTexture() : nullptr;
                      std::string got = !mr ? "no renderer" : tex ? quote(tex->path()) : "no texture";
                      return Outcome{tex && tex->path() == a.s(1), "texture " + quote(a.s(1)), got};
                    }});
  t.add("gui", Expectation{{A::text("TEXT")}, nullptr, [](Runner& r, const Args& a) {
                             const auto& labels = lastLabels(r);
                             bool has = false;
                             for (auto& l : labels) has = has || l == a.s(0);
                             return Outcome{has, "gui " + quote(a.s(0)),
                                            std::to_string(labels.size()) + " other labels" +
                                                (labels.empty() ? "" : ", first " + quote(labels.front()))};
                           }});
  t.add("guicount",
        Expectation{{A::count("N")}, nullptr, [](Runner& r, const Args& a) {
                      size_t n = lastLabels(r).size();
                      return Outcome{static_cast<int>(n) == a.i(0), "guicount " + a.s(0), std::to_string(n)};
                    }});
  t.add(
      "request",
      Expectation{
          {A::text("ADDRESS")}, nullptr, [](Runner& r, const Args& a) {
            const auto& sent = r.world().http().requested();
            bool has = false;
            for (auto& u : sent) has = has || u == a.s(0);
            // The addresses can hold the private code: show only how many there were.
            return Outcome{has, "request " + quote(a.s(0)), std::to_string(sent.size()) + " other requests"};
          }});
}

}  // namespace tz
