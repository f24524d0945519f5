// The runner's core commands and expectations.
#include <algorithm>
#include <cmath>
#include <iostream>

#include "app/game.h"
#include "app/runner.h"
#include "engine/prefs.h"
#include "engine/registry.h"
#include "engine/scene_service.h"
#include "engine/ui.h"
#include "engine/world.h"

namespace tz {
namespace {

using Outcome = Runner::Outcome;
// As many frames as --frames allows.
constexpr int kMaxFrames = 100000000;
constexpr auto quote = &Runner::quote;
constexpr auto fmt = &Runner::format;
constexpr auto needNumber = &Runner::needNumber;
constexpr auto needInt = &Runner::needInt;
constexpr auto needText = &Runner::needText;

std::string refArg(const ScriptLine& l, size_t i) { return Runner::checkRef(l.word(i)); }

// The class and operation of `call`, and the argument kind it needs.
std::string checkCall(const ScriptLine& l) {
  const ClassInfo* info = Registry::instance().find(l.word(1));
  if (!info) return "unknown class \"" + l.word(1) + "\"";
  const OpInfo* op = info->op(l.word(2));
  if (!op) return "class " + l.word(1) + " has no operation \"" + l.word(2) + "\"";
  ArgKind given = ArgKind::None;
  if (l.size() > 3) {
    if (l.words[3].quoted)
      given = ArgKind::Text;
    else if (Runner::integer(l.word(3)))
      given = ArgKind::Int;
    else
      return "the argument is an integer or a \"text\"";
  }
  if (given != op->arg)
    return l.word(1) + "." + l.word(2) + " takes " + argKindName(op->arg) + ", got " + argKindName(given);
  return "";
}

const FieldInfo* clipField(const std::string& ref, int& index, std::string& error) {
  auto dot = ref.find('.');
  index = -1;
  if (dot == std::string::npos) {
    error = "expected CLASS.FIELD, got \"" + ref + "\"";
    return nullptr;
  }
  std::string cls = ref.substr(0, dot), field = ref.substr(dot + 1);
  if (auto b = field.find('['); b != std::string::npos) {
    auto n = Runner::integer(field.substr(b + 1, field.size() - b - 2));
    if (field.back() != ']' || !n || *n < 0) {
      error = "bad index in \"" + ref + "\"";
      return nullptr;
    }
    index = *n;
    field = field.substr(0, b);
  }
  const ClassInfo* info = Registry::instance().find(cls);
  if (!info) {
    error = "unknown class \"" + cls + "\"";
    return nullptr;
  }
  const FieldInfo* f = info->field(field);
  if (!f || !f->clipsAt) {
    error = cls + "." + field + " is not a clip field";
    return nullptr;
  }
  return f;
}

int playsOf(Runner& r, const std::string& ref, bool& found) {
  int index;
  std::string err;
  const FieldInfo* f = clipField(ref, index, err);
  Component* c = f ? r.world().findComponentByClass(ref.substr(0, ref.find('.'))) : nullptr;
  found = c != nullptr;
  if (!c) return 0;
  int n = 0;
  for (const AudioClip* clip : f->clipsAt(*c, index))
    if (clip) n += r.world().audio().playCount(clip);
  return n;
}

const bool registered = [] {
  auto& cmd = Runner::commands();
  auto& exp = Runner::expectations();

  cmd["frames"] = {1, 1,
                   [](const ScriptLine& l) -> std::string {
                     auto n = Runner::integer(l.word(1));
                     if (!n || *n < 0 || *n > kMaxFrames)
                       return "frames takes a count from 0 to " + std::to_string(kMaxFrames) + ", got \"" +
                              l.word(1) + "\"";
                     return "";
                   },
                   [](Runner& r, const ScriptLine& l) { r.runFrames(*Runner::integer(l.word(1))); }};
  cmd["seconds"] = {1, 1,
                    [](const ScriptLine& l) -> std::string {
                      auto s = Runner::number(l.word(1));
                      if (!s || *s < 0 || *s > kMaxFrames / 60.0)
                        return "seconds takes a time from 0 to " + std::to_string(kMaxFrames / 60) +
                               ", got \"" + l.word(1) + "\"";
                      return "";
                    },
                    [](Runner& r, const ScriptLine& l) {
                      r.runFrames(static_cast<int>(std::lround(*Runner::number(l.word(1)) * 60)));
                    }};
  cmd["call"] = {2, 3, checkCall, [](Runner& r, const ScriptLine& l) {
                   Component* c = r.world().findComponentByClass(l.word(1));
                   if (!c) {
                     std::cout << r.file() << ":" << l.number << ": call: no active " << l.word(1) << "\n";
                     return;
                   }
                   OpArg arg;
                   if (l.size() > 3) {
                     if (l.words[3].quoted)
                       arg = l.word(3);
                     else
                       arg = *Runner::integer(l.word(3));
                   }
                   callOperation(*c, l.word(2), arg);
                 }};
  cmd["press"] = {1, 1, [](const ScriptLine& l) { return refArg(l, 1); },
                  [](Runner& r, const ScriptLine& l) {
                    GameObject* o = r.resolveRef(l.word(1));
                    Button* b = o ? o->getComponent<Button>() : nullptr;
                    if (b) b->press();
                  }};
  cmd["key"] = {
      1, 1, [](const ScriptLine& l) { return l.word(1) == "back" ? std::string() : "the only key is back"; },
      [](Runner& r, const ScriptLine&) { r.game().seat().held().pressBack(); }};
  cmd["axis"] = {2, 2, [](const ScriptLine& l) { return needNumber(l, 2); },
                 [](Runner& r, const ScriptLine& l) {
                   r.game().seat().held().setAxis(l.word(1), static_cast<float>(*Runner::number(l.word(2))));
                 }};
  cmd["type"] = {2, 2,
                 [](const ScriptLine& l) {
                   std::string e = refArg(l, 1);
                   return e.empty() ? needText(l, 2) : e;
                 },
                 [](Runner& r, const ScriptLine& l) {
                   GameObject* o = r.resolveRef(l.word(1));
                   if (auto* f = o ? o->getComponent<InputField>() : nullptr) f->type(l.word(2));
                 }};
  cmd["set"] = {3, 3,
                [](const ScriptLine& l) -> std::string {
                  if (l.word(1) == "int") return needInt(l, 3);
                  if (l.word(1) == "float") return needNumber(l, 3);
                  if (l.word(1) == "text") return needText(l, 3);
                  return "set takes int, float or text";
                },
                [](Runner& r, const ScriptLine& l) {
                  Prefs& p = r.world().prefs();
                  if (l.word(1) == "int")
                    p.setInt(l.word(2), *Runner::integer(l.word(3)));
                  else if (l.word(1) == "float")
                    p.setFloat(l.word(2), static_cast<float>(*Runner::number(l.word(3))));
                  else
                    p.setString(l.word(2), l.word(3));
                }};

  // Reaches scenes that no button leads to; a name outside the build list fails.
  cmd["load"] = {1, 1, nullptr, [](Runner& r, const ScriptLine& l) {
                   const auto& list = r.world().scenes().buildList();
                   if (std::find(list.begin(), list.end(), l.word(1)) == list.end()) {
                     r.fail(l, "a scene of the build list", quote(l.word(1)));
                     return;
                   }
                   r.world().scenes().load(l.word(1));
                 }};

  exp["scene"] = {1, 1, nullptr, [](Runner& r, const ScriptLine& l, size_t a) {
                    const std::string& now = r.world().scenes().currentName();
                    return Outcome{now == l.word(a), "scene " + l.word(a), "scene " + now};
                  }};
  exp["pref"] = {3, 3,
                 [](const ScriptLine& l, size_t a) -> std::string {
                   if (l.word(a) == "int") return needInt(l, a + 2);
                   if (l.word(a) == "float") return needNumber(l, a + 2);
                   if (l.word(a) == "text") return needText(l, a + 2);
                   return "expect pref takes int, float or text";
                 },
                 [](Runner& r, const ScriptLine& l, size_t a) {
                   Prefs& p = r.world().prefs();
                   const std::string& kind = l.word(a);
                   const std::string& key = l.word(a + 1);
                   std::string want = "pref " + kind + " " + key + " " + l.word(a + 2);
                   if (kind == "int") {
                     int v = p.getInt(key);
                     return Outcome{v == *Runner::integer(l.word(a + 2)), want, std::to_string(v)};
                   }
                   if (kind == "float") {
                     float v = p.getFloat(key);
                     return Outcome{std::abs(v - *Runner::number(l.word(a + 2))) <= 1e-4, want, fmt(v)};
                   }
                   const std::string& v = p.getString(key);
                   return Outcome{v == l.word(a + 2), want, quote(v)};
                 }};
  exp["haspref"] = {1, 1, nullptr, [](Runner& r, const ScriptLine& l, size_t a) {
                      bool has = r.world().prefs().hasKey(l.word(a));
                      return Outcome{has, "haspref " + l.word(a), has ? "present" : "missing"};
                    }};
  exp["active"] = {1, 1, [](const ScriptLine& l, size_t a) { return refArg(l, a); },
                   [](Runner& r, const ScriptLine& l, size_t a) {
                     GameObject* o = r.resolveRef(l.word(a));
                     bool on = o && o->activeInHierarchy();
                     return Outcome{on, "active " + l.word(a), !o ? "no object" : on ? "active" : "inactive"};
                   }};
  exp["interactable"] = {1, 1, [](const ScriptLine& l, size_t a) { return refArg(l, a); },
                         [](Runner& r, const ScriptLine& l, size_t a) {
                           GameObject* o = r.resolveRef(l.word(a));
                           Button* b = o ? o->getComponent<Button>() : nullptr;
                           bool on = b && b->interactable;
                           return Outcome{on, "interactable " + l.word(a),
                                          !b   ? "no button"
                                          : on ? "interactable"
                                               : "not interactable"};
                         }};
  exp["exists"] = {1, 1, nullptr, [](Runner& r, const ScriptLine& l, size_t a) {
                     bool has = r.world().findAny(l.word(a)) != nullptr;
                     return Outcome{has, "exists " + l.word(a), has ? "present" : "absent"};
                   }};
  exp["text"] = {2, 2,
                 [](const ScriptLine& l, size_t a) {
                   std::string e = refArg(l, a);
                   return e.empty() ? needText(l, a + 1) : e;
                 },
                 [](Runner& r, const ScriptLine& l, size_t a) {
                   GameObject* o = r.resolveRef(l.word(a));
                   std::string got = "no label";
                   bool ok = false;
                   if (auto* lb = o ? o->getComponent<Label>() : nullptr) {
                     ok = lb->text == l.word(a + 1);
                     got = quote(lb->text);
                   } else if (auto* b = o ? o->getComponent<Button>() : nullptr) {
                     ok = b->text == l.word(a + 1);
                     got = quote(b->text);
                   }
                   return Outcome{ok, "text " + quote(l.word(a + 1)), got};
                 },
                 false};
  exp["value"] = {2, 2,
                  [](const ScriptLine& l, size_t a) {
                    std::string e = refArg(l, a);
                    return e.empty() ? needNumber(l, a + 1) : e;
                  },
                  [](Runner& r, const ScriptLine& l, size_t a) {
                    GameObject* o = r.resolveRef(l.word(a));
                    Slider* s = o ? o->getComponent<Slider>() : nullptr;
                    bool ok = s && std::abs(s->value - *Runner::number(l.word(a + 1))) <= 1e-4;
                    return Outcome{ok, "value " + l.word(a + 1), s ? fmt(s->value) : "no slider"};
                  }};
  exp["timescale"] = {
      1, 1, [](const ScriptLine& l, size_t a) { return needNumber(l, a); },
      [](Runner& r, const ScriptLine& l, size_t a) {
        double v = r.world().clock().timeScale();
        return Outcome{std::abs(v - *Runner::number(l.word(a))) <= 1e-4, "timescale " + l.word(a), fmt(v)};
      }};
  exp["log"] = {1, 1, [](const ScriptLine& l, size_t a) { return needText(l, a); },
                [](Runner& r, const ScriptLine& l, size_t a) {
                  int n = 0;
                  for (auto& line : r.world().app().logLines()) n += line == l.word(a);
                  return Outcome{n > 0, "log " + quote(l.word(a)), n > 0 ? "logged" : "not logged"};
                }};
  exp["logcount"] = {2, 2,
                     [](const ScriptLine& l, size_t a) {
                       std::string e = needText(l, a);
                       return e.empty() ? needInt(l, a + 1) : e;
                     },
                     [](Runner& r, const ScriptLine& l, size_t a) {
                       int n = 0;
                       for (auto& line : r.world().app().logLines()) n += line == l.word(a);
                       return Outcome{n == *Runner::integer(l.word(a + 1)),
                                      "logcount " + quote(l.word(a)) + " " + l.word(a + 1),
                                      std::to_string(n)};
                     }};
  auto playedCheck = [](const ScriptLine& l, size_t a) {
    int index;
    std::string err;
    if (!clipField(l.word(a), index, err)) return err;
    return needInt(l, a + 1);
  };
  exp["played"] = {2, 2, playedCheck, [](Runner& r, const ScriptLine& l, size_t a) {
                     bool found;
                     int n = playsOf(r, l.word(a), found);
                     return Outcome{
                         found && n == *Runner::integer(l.word(a + 1)),
                         "played " + l.word(a) + " " + l.word(a + 1),
                         found ? std::to_string(n) : "no " + l.word(a).substr(0, l.word(a).find('.'))};
                   }};
  exp["playedmin"] = {2, 2, playedCheck, [](Runner& r, const ScriptLine& l, size_t a) {
                        bool found;
                        int n = playsOf(r, l.word(a), found);
                        return Outcome{found && n >= *Runner::integer(l.word(a + 1)),
                                       "playedmin " + l.word(a) + " " + l.word(a + 1),
                                       found ? std::to_string(n) : "no component"};
                      }};
  exp["audiopaused"] = {
      1, 1,
      [](const ScriptLine& l, size_t a) {
        return l.word(a) == "true" || l.word(a) == "false" ? std::string() : "true or false";
      },
      [](Runner& r, const ScriptLine& l, size_t a) {
        bool p = r.world().audio().paused();
        return Outcome{p == (l.word(a) == "true"), "audiopaused " + l.word(a), p ? "true" : "false"};
      },
      false};
  exp["opened"] = {1, 1, [](const ScriptLine& l, size_t a) { return needText(l, a); },
                   [](Runner& r, const ScriptLine& l, size_t a) {
                     bool has = false;
                     for (auto& u : r.world().app().openedUrls()) has = has || u == l.word(a);
                     return Outcome{has, "opened " + quote(l.word(a)),
                                    std::to_string(r.world().app().openedUrls().size()) + " other addresses"};
                   }};
  exp["quit"] = {0, 0, nullptr, [](Runner& r, const ScriptLine&, size_t) {
                   bool q = r.world().app().quitRequested();
                   return Outcome{q, "quit", q ? "quit" : "still running"};
                 }};
  return true;
}();

}  // namespace
}  // namespace tz
