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

using Outcome = Runner::Outcome;
constexpr auto fmt = &Runner::format;

GameObject* named(World& w, const std::string& name) {
  if (GameObject* o = w.find(name)) return o;
  return w.findAny(name);
}

const bool registered = [] {
  auto& exp = Runner::expectations();

  exp["anim"] = {3, 3,
                 [](const ScriptLine& l, size_t a) -> std::string {
                   const std::string& v = l.word(a + 2);
                   if (v == "true" || v == "false" || Runner::number(v)) return "";
                   return "expected true, false or a number, got \"" + v + "\"";
                 },
                 [](Runner& r, const ScriptLine& l, size_t a) {
                   const std::string& name = l.word(a);
                   const std::string& param = l.word(a + 1);
                   const std::string& want = l.word(a + 2);
                   std::string expected = "anim " + name + " " + param + " " + want;
                   GameObject* o = named(r.world(), name);
                   Animator* an = o ? o->getComponent<Animator>() : nullptr;
                   if (!an) return Outcome{false, expected, o ? "no animation controller" : "no object"};
                   if (want == "true" || want == "false") {
                     const int id = Animator::stringToHash(param);
                     const bool v = an->getBool(id) || an->getTrigger(id);
                     return Outcome{v == (want == "true"), expected, v ? "true" : "false"};
                   }
                   const float v = an->getFloat(param);
                   return Outcome{std::abs(v - *Runner::number(want)) <= 1e-4, expected, fmt(v)};
                 }};
  exp["near"] = {3, 3,
                 [](const ScriptLine& l, size_t a) -> std::string {
                   return Runner::number(l.word(a + 2)) ? "" : "\"" + l.word(a + 2) + "\" is not a number";
                 },
                 [](Runner& r, const ScriptLine& l, size_t a) {
                   std::string expected = "near " + l.word(a) + " " + l.word(a + 1) + " " + l.word(a + 2);
                   GameObject* o1 = named(r.world(), l.word(a));
                   GameObject* o2 = named(r.world(), l.word(a + 1));
                   if (!o1 || !o2) return Outcome{false, expected, "no object " + l.word(o1 ? a + 1 : a)};
                   const double d = glm::length(o1->position() - o2->position());
                   return Outcome{d <= *Runner::number(l.word(a + 2)), expected, "distance " + fmt(d)};
                 }};
  return true;
}();

}  // namespace
}  // namespace tz
