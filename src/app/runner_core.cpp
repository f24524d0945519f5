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

using A = ArgSpec;
constexpr auto quote = &Runner::quote;
constexpr auto fmt = &Runner::format;
// As many frames as --frames allows.
constexpr int kMaxFrames = 100000000;

// The class and operation of `call`, and the argument kind it needs.
std::string checkCall(Args& a) {
  // The lookups go through the registry, not the world, so a misspelt class or operation is
  // refused even when no such component exists in the scene. The returned string is the message
  // for the script's writer; an empty one accepts the line.
  const ClassInfo* info = Registry::instance().find(a.s(0));
  if (!info) return "unknown class \"" + a.s(0) + "\"";
  const OpInfo* op = info->op(a.s(1));
  if (!op) return "class " + a.s(0) + " has no operation \"" + a.s(1) + "\"";
  // The operand's kind comes from how it was written: no third word is None, a quoted one is Text,
  // an unquoted one is Int. So 5 and "5" are different kinds, and the call passes only if the kind
  // equals the operation's own.
  ArgKind given = a.size() < 3 ? ArgKind::None : a.v[2].quoted ? ArgKind::Text : ArgKind::Int;
  if (given != op->arg)
    return a.s(0) + "." + a.s(1) + " takes " + argKindName(op->arg) + ", got " + argKindName(given);
  return "";
}

// Splits CLASS.FIELD or CLASS.FIELD[N] and looks the field up in the registry. On success index is
// N, or -1 when no brackets were given, and error is left untouched, so callers must pass it in
// empty. On failure the result is null and error says why.
const FieldInfo* clipField(const std::string& ref, int& index, std::string& error) {
  auto dot = ref.find('.');
  index = -1;
  if (dot == std::string::npos) {
    error = "expected CLASS.FIELD, got \"" + ref + "\"";
    return nullptr;
  }
  std::string cls = ref.substr(0, dot), field = ref.substr(dot + 1);
  if (auto b = field.find('['); b != std::string::npos) {
    // For "clips[2]" the bracket is at 5 and the size is 8, so one character from position 6 is
    // parsed, giving 2. The last character must be the closing bracket, which is tested below
    // together with the number.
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
  // A field can exist and still be refused: without a clipsAt accessor there is no way to reach
  // audio clips through it, and playsOf calls that accessor unchecked.
  if (!f || !f->clipsAt) {
    error = cls + "." + field + " is not a clip field";
    return nullptr;
  }
  return f;
}

// Adds up the play counts of the clips that a field holds on the component found for the class. A
// result of 0 is ambiguous, so found tells "never played" apart from "no such component"; callers
// must test it first.
int playsOf(Runner& r, const std::string& ref, bool& found) {
  int index;
  std::string err;
  const FieldInfo* f = clipField(ref, index, err);
  Component* c = f ? r.world().findComponentByClass(ref.substr(0, ref.find('.'))) : nullptr;
  found = c != nullptr;
  if (!c) return 0;
  int n = 0;
  // The count is kept by clip, not by component, so plays of the same clip started elsewhere are
  // included. Empty clip slots are skipped.
  for (const AudioClip* clip : f->clipsAt(*c, index))
    if (clip) n += r.world().audio().playCount(clip);
  return n;
}

}  // namespace

void addCoreCommands(RunnerTables& t) {
  t.add("frames", Command{{A::integer("N", 0, kMaxFrames)},
                          nullptr,
                          [](Runner& r, const Args& a) { r.runFrames(a.i(0)); },
                          false});
  t.add("seconds",
        Command{{A::number("SECONDS", 0, kMaxFrames / 60)},
                nullptr,
                [](Runner& r, const Args& a) { r.runFrames(static_cast<int>(std::lround(a.n(0) * 60))); },
                false});
  t.add("call",
        Command{
            {A::word("CLASS"), A::word("OP"), A::intOrText().opt()}, checkCall, [](Runner& r, const Args& a) {
              Component* c = r.world().findComponentByClass(a.s(0));
              if (!c) return r.note("call: no active " + a.s(0));
              OpArg arg;
              if (a.size() > 2) {
                if (a.v[2].quoted)
                  arg = a.s(2);
                else
                  arg = a.i(2);
              }
              callOperation(*c, a.s(1), arg);
            }});
  t.add("press", Command{{A::ref()}, nullptr, [](Runner& r, const Args& a) {
                           GameObject* o = r.resolveRef(a.s(0));
                           Button* b = o ? o->getComponent<Button>() : nullptr;
                           if (b) b->press();
                         }});
  // back: the back key goes down; away: the app goes to the background and is back
  // before the next frame.
  t.add("key", Command{{A::oneOf({"back", "away"})},
                       nullptr,
                       [](Runner& r, const Args& a) {
                         if (a.i(0) == 0)
                           r.game().seat().held().pressBack();
                         else
                           r.game().seat().held().goAway();
                       },
                       false});
  t.add("axis", Command{{A::word("NAME"), A::number("VALUE", -1, 1)},
                        nullptr,
                        [](Runner& r, const Args& a) {
                          r.game().seat().held().setAxis(a.s(0), static_cast<float>(a.n(1)));
                        },
                        false});
  t.add("type", Command{{A::ref(), A::text("TEXT")}, nullptr, [](Runner& r, const Args& a) {
                          GameObject* o = r.resolveRef(a.s(0));
                          if (auto* f = o ? o->getComponent<InputField>() : nullptr) f->type(a.s(1));
                        }});
  t.add("set int", Command{{A::word("KEY"), A::integer("VALUE")}, nullptr, [](Runner& r, const Args& a) {
                             r.world().prefs().setInt(a.s(0), a.i(1));
                           }});
  t.add("set float",
        Command{{A::word("KEY"), A::number("VALUE", -3.4e38, 3.4e38)}, nullptr, [](Runner& r, const Args& a) {
                  r.world().prefs().setFloat(a.s(0), static_cast<float>(a.n(1)));
                }});
  t.add("set text", Command{{A::word("KEY"), A::text("VALUE")}, nullptr, [](Runner& r, const Args& a) {
                              r.world().prefs().setString(a.s(0), a.s(1));
                            }});
  // Reaches scenes that no button leads to; a name outside the build list fails.
  t.add("load", Command{{A::word("SCENE")}, nullptr, [](Runner& r, const Args& a) {
                          const auto& list = r.world().scenes().buildList();
                          if (std::find(list.begin(), list.end(), a.s(0)) == list.end())
                            return r.fail(r.currentLine(), "a scene of the build list", quote(a.s(0)));
                          r.world().scenes().load(a.s(0));
                        }});

  t.add("scene", Expectation{{A::word("NAME")}, nullptr, [](Runner& r, const Args& a) {
                               const std::string& now = r.world().scenes().currentName();
                               return Outcome{now == a.s(0), "scene " + a.s(0), "scene " + now};
                             }});
  t.add("pref int",
        Expectation{{A::word("KEY"), A::integer("VALUE")}, nullptr, [](Runner& r, const Args& a) {
                      int v = r.world().prefs().getInt(a.s(0));
                      return Outcome{v == a.i(1), "pref int " + a.s(0) + " " + a.s(1), std::to_string(v)};
                    }});
  t.add("pref float",
        Expectation{
            {A::word("KEY"), A::number("VALUE")}, nullptr, [](Runner& r, const Args& a) {
              float v = r.world().prefs().getFloat(a.s(0));
              return Outcome{std::abs(v - a.n(1)) <= 1e-4, "pref float " + a.s(0) + " " + a.s(1), fmt(v)};
            }});
  t.add("pref text",
        Expectation{{A::word("KEY"), A::text("VALUE")}, nullptr, [](Runner& r, const Args& a) {
                      const std::string& v = r.world().prefs().getString(a.s(0));
                      return Outcome{v == a.s(1), "pref text " + a.s(0) + " " + a.s(1), quote(v)};
                    }});
  t.add("haspref", Expectation{{A::word("KEY")}, nullptr, [](Runner& r, const Args& a) {
                                 bool has = r.world().prefs().hasKey(a.s(0));
                                 return Outcome{has, "haspref " + a.s(0), has ? "present" : "missing"};
                               }});
  t.add("active",
        Expectation{{A::ref()}, nullptr, [](Runner& r, const Args& a) {
                      GameObject* o = r.resolveRef(a.s(0));
                      bool on = o && o->activeInHierarchy();
                      return Outcome{on, "active " + a.s(0), !o ? "no object" : on ? "active" : "inactive"};
                    }});
  t.add("interactable", Expectation{{A::ref()}, nullptr, [](Runner& r, const Args& a) {
                                      GameObject* o = r.resolveRef(a.s(0));
                                      Button* b = o ? o->getComponent<Button>() : nullptr;
                                      bool on = b && b->interactable;
                                      return Outcome{on, "interactable " + a.s(0),
                                                     !b   ? "no button"
                                                     : on ? "interactable"
                                                          : "not interactable"};
                                    }});
  t.add("exists", Expectation{{A::objectName("NAME")}, nullptr, [](Runner& r, const Args& a) {
                                bool has = r.world().findAny(a.s(0)) != nullptr;
                                return Outcome{has, "exists " + a.written(0), has ? "present" : "absent"};
                              }});
  t.add("text", Expectation{{A::ref(), A::text("TEXT")},
                            nullptr,
                            [](Runner& r, const Args& a) {
                              GameObject* o = r.resolveRef(a.s(0));
                              std::string got = "no label";
                              bool ok = false;
                              if (auto* lb = o ? o->getComponent<Label>() : nullptr) {
                                ok = lb->text == a.s(1);
                                got = quote(lb->text);
                              } else if (auto* b = o ? o->getComponent<Button>() : nullptr) {
                                ok = b->text == a.s(1);
                                got = quote(b->text);
                              } else if (auto* f = o ? o->getComponent<InputField>() : nullptr) {
                                ok = f->text() == a.s(1);
                                got = quote(f->text());
                              }
                              return Outcome{ok, "text " + quote(a.s(1)), got};
                            },
                            false});
  t.add("value", Expectation{{A::ref(), A::number("NUMBER")}, nullptr, [](Runner& r, const Args& a) {
                               GameObject* o = r.resolveRef(a.s(0));
                               Slider* s = o ? o->getComponent<Slider>() : nullptr;
                               bool ok = s && std::abs(s->value - a.n(1)) <= 1e-4;
                               return Outcome{ok, "value " + a.s(1), s ? fmt(s->value) : "no slider"};
                             }});
  t.add("timescale",
        Expectation{{A::number("NUMBER")}, nullptr, [](Runner& r, const Args& a) {
                      double v = r.world().clock().timeScale();
                      return Outcome{std::abs(v - a.n(0)) <= 1e-4, "timescale " + a.s(0), fmt(v)};
                    }});
  t.add("log", Expectation{{A::text("LINE")}, nullptr, [](Runner& r, const Args& a) {
                             int n = 0;
                             for (auto& line : r.world().app().logLines()) n += line == a.s(0);
                             return Outcome{n > 0, "log " + quote(a.s(0)), n > 0 ? "logged" : "not logged"};
                           }});
  t.add("logcount",
        Expectation{
            {A::text("LINE"), A::count("N")}, nullptr, [](Runner& r, const Args& a) {
              int n = 0;
              for (auto& line : r.world().app().logLines()) n += line == a.s(0);
              return Outcome{n == a.i(1), "logcount " + quote(a.s(0)) + " " + a.s(1), std::to_string(n)};
            }});
  auto playedCheck = [](Args& a) {
    int index;
    std::string err;
    clipField(a.s(0), index, err);
    return err;
  };
  t.add("played",
        Expectation{{A::word("CLASS.FIELD"), A::count("N")}, playedCheck, [](Runner& r, const Args& a) {
                      bool found;
                      int n = playsOf(r, a.s(0), found);
                      return Outcome{found && n == a.i(1), "played " + a.s(0) + " " + a.s(1),
                                     found ? std::to_string(n) : "no " + a.s(0).substr(0, a.s(0).find('.'))};
                    }});
  t.add("playedmin",
        Expectation{{A::word("CLASS.FIELD"), A::count("N")}, playedCheck, [](Runner& r, const Args& a) {
                      bool found;
                      int n = playsOf(r, a.s(0), found);
                      return Outcome{found && n >= a.i(1), "playedmin " + a.s(0) + " " + a.s(1),
                                     found ? std::to_string(n) : "no component"};
                    }});
  t.add("audiopaused",
        Expectation{{A::boolean()},
                    nullptr,
                    [](Runner& r, const Args& a) {
                      bool p = r.world().audio().paused();
                      return Outcome{p == a.on(0), "audiopaused " + a.s(0), p ? "true" : "false"};
                    },
                    false});
  t.add("musicpaused",
        Expectation{{A::boolean()},
                    nullptr,
                    [](Runner& r, const Args& a) {
                      bool p = r.world().audio().musicPaused();
                      return Outcome{p == a.on(0), "musicpaused " + a.s(0), p ? "true" : "false"};
                    },
                    false});
  t.add("opened", Expectation{{A::text("ADDRESS")}, nullptr, [](Runner& r, const Args& a) {
                                bool has = false;
                                for (auto& u : r.world().app().openedUrls()) has = has || u == a.s(0);
                                return Outcome{
                                    has, "opened " + quote(a.s(0)),
                                    std::to_string(r.world().app().openedUrls().size()) + " other addresses"};
                              }});
  t.add("quit", Expectation{{}, nullptr, [](Runner& r, const Args&) {
                              bool q = r.world().app().quitRequested();
                              return Outcome{q, "quit", q ? "quit" : "still running"};
                            }});
}

}  // namespace tz
