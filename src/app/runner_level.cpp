// Runner additions for level play:
//   expect anim NAME PARAM VALUE   the animation controller on the object named NAME holds
//                                  VALUE (true/false or a number) in parameter PARAM
//   expect near NAME1 NAME2 DIST   the two named objects' positions are at most DIST apart
//   load SCENE                     loads the named scene at once (a level without the menu)
#include <cmath>

#include "app/runner.h"
#include "engine/animator.h"
#include "engine/scene_service.h"
#include "engine/world.h"

namespace tz {
namespace {

using A = ArgSpec;
constexpr auto fmt = &Runner::format;

GameObject* named(World& w, const std::string& name) {
  if (GameObject* o = w.find(name)) return o;
  return w.findAny(name);
}

}  // namespace

void addLevelCommands(RunnerTables& t) {
  t.add("anim", Expectation{{A::objectName("NAME"), A::word("PARAM"), A::word("VALUE")},
                            [](Args& a) -> std::string {
                              const std::string& v = a.s(2);
                              if (v == "true" || v == "false" || Runner::number(v)) return "";
                              return "expected true, false or a number, got \"" + v + "\"";
                            },
                            [](Runner& r, const Args& a) {
                              const std::string& want = a.s(2);
                              std::string expected = "anim " + a.written(0) + " " + a.s(1) + " " + want;
                              GameObject* o = named(r.world(), a.s(0));
                              Animator* an = o ? o->getComponent<Animator>() : nullptr;
                              if (!an)
                                return Outcome{false, expected, o ? "no animation controller" : "no object"};
                              if (want == "true" || want == "false") {
                                const int id = Animator::stringToHash(a.s(1));
                                const bool v = an->getBool(id) || an->getTrigger(id);
                                return Outcome{v == (want == "true"), expected, v ? "true" : "false"};
                              }
                              const float v = an->getFloat(a.s(1));
                              return Outcome{std::abs(v - *Runner::number(want)) <= 1e-4, expected, fmt(v)};
                            }});
  t.add("near", Expectation{{A::objectName("NAME1"), A::objectName("NAME2"), A::number("DIST", 0)},
                            nullptr,
                            [](Runner& r, const Args& a) {
                              std::string expected =
                                  "near " + a.written(0) + " " + a.written(1) + " " + a.s(2);
                              GameObject* o1 = named(r.world(), a.s(0));
                              GameObject* o2 = named(r.world(), a.s(1));
                              if (!o1 || !o2)
                                return Outcome{false, expected, "no object " + a.written(o1 ? 1 : 0)};
                              const double d = glm::length(o1->position() - o2->position());
                              return Outcome{d <= a.n(2), expected, "distance " + fmt(d)};
                            }});
}

}  // namespace tz
