#include "app/runner.h"

#include <charconv>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

#include "app/game.h"
#include "engine/bounded_file.h"
#include "engine/registry.h"
#include "engine/world.h"

namespace tz {

// An empty result means a blank line, a comment or an error, so the caller must look at `error`
// first; it is set on failure and left alone otherwise. Quotes and '#' are special only where a
// word starts: a#b stays one word.
std::vector<Token> tokenizeLine(const std::string& line, std::string& error) {
  std::vector<Token> out;
  size_t i = 0;
  while (i < line.size()) {
    char c = line[i];
    if (c == ' ' || c == '\t' || c == '\r') {
      ++i;
    } else if (c == '#') {
      break;
    } else if (c == '"') {
      Token t;
      t.quoted = true;
      ++i;
      bool closed = false;
      while (i < line.size()) {
        if (line[i] == '\\' && i + 1 < line.size() && (line[i + 1] == '"' || line[i + 1] == '\\')) {
          t.text += line[i + 1];
          i += 2;
        } else if (line[i] == '"') {
          closed = true;
          ++i;
          break;
        } else {
          t.text += line[i++];
        }
      }
      if (!closed) {
        error = "unterminated text";
        return {};
      }
      // A quoted text is pushed even when nothing is between the quotes, so "" counts as an
      // argument.
      out.push_back(std::move(t));
    } else {
      Token t;
      while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') t.text += line[i++];
      out.push_back(std::move(t));
    }
  }
  return out;
}

ArgSpec ArgSpec::integer(std::string name, double lo, double hi) {
  ArgSpec a = of(Kind::Int, std::move(name));
  a.lo = lo, a.hi = hi;
  return a;
}

ArgSpec ArgSpec::number(std::string name, double lo, double hi) {
  ArgSpec a = of(Kind::Number, std::move(name));
  a.lo = lo, a.hi = hi;
  return a;
}

ArgSpec ArgSpec::oneOf(std::vector<std::string> choices) {
  ArgSpec a = of(Kind::OneOf, "");
  a.choices = std::move(choices);
  return a;
}

ArgSpec ArgSpec::intOrText() { return of(Kind::IntOrText, "ARG"); }

namespace {

std::string joined(const std::vector<std::string>& words, const char* sep) {
  std::string out;
  for (auto& w : words) out += (out.empty() ? "" : sep) + w;
  return out;
}

// Whole limits are printed in full because format() keeps six significant digits: 2147483647 would
// come out as 2.14748e+09. From 1e15 up format() is used, which also keeps the cast to long long
// in range.
std::string bound(double v) {
  if (std::abs(v) < 1e15 && v == std::floor(v)) return std::to_string(static_cast<long long>(v));
  return Runner::format(v);
}
std::string range(const ArgSpec& a) { return bound(a.lo) + " to " + bound(a.hi); }

bool fullRange(const ArgSpec& a) { return a.lo <= -2147483648.0 && a.hi >= 2147483647.0; }

std::string convertOne(const ArgSpec& a, const Token& t, const std::string& what, ArgValue& v) {
  const std::string& w = t.text;
  v.word = w;
  v.quoted = t.quoted;
  using K = ArgSpec::Kind;
  if (a.kind != K::Text && a.kind != K::IntOrText && a.kind != K::Any && a.kind != K::Name && t.quoted)
    return what + " takes " + (a.name.empty() ? "a word" : a.name) + " without quotes, got " +
           Runner::quote(w);
  switch (a.kind) {
    case K::Int: {
      long long wide = 0;
      auto r = std::from_chars(w.data(), w.data() + w.size(), wide);
      const bool whole = r.ptr == w.data() + w.size() && !w.empty();
      if (!whole || (r.ec != std::errc() && r.ec != std::errc::result_out_of_range))
        return "\"" + w + "\" is not a whole number";
      if (r.ec != std::errc() || double(wide) < a.lo || double(wide) > a.hi) {
        if (fullRange(a))
          return "\"" + w + "\" is out of range (a whole number from -2147483648 to 2147483647)";
        return what + " takes " + a.name + " from " + range(a) + ", got \"" + w + "\"";
      }
      v.i = wide;
      return "";
    }
    case K::Number: {
      char* end = nullptr;
      const double n = w.empty() ? 0 : std::strtod(w.c_str(), &end);
      if (w.empty() || end != w.c_str() + w.size()) return "\"" + w + "\" is not a number";
      // Infinity and overflow fail the range as any number outside it does.
      if (!(n >= a.lo && n <= a.hi))
        return what + " takes " + a.name + " from " + range(a) + ", got \"" + w + "\"";
      v.n = n;
      return "";
    }
    case K::Text:
      return t.quoted
                 ? ""
                 : "expected a \"" + (a.name.empty() ? std::string("text") : a.name) + "\" in double quotes";
    case K::Word:
    case K::Any:
      return "";
    case K::Name:
      return w.empty() ? what + " takes " + a.name + " as a word or a \"text\", got an empty text" : "";
    case K::Ref:
      return Runner::checkRef(w);
    case K::OneOf:
      for (size_t k = 0; k < a.choices.size(); ++k)
        if (a.choices[k] == w) {
          v.i = int64_t(k);
          return "";
        }
      return what + " takes " + joined(a.choices, "|") + ", got \"" + w + "\"";
    case K::IntOrText:
      if (t.quoted) return "";
      if (auto n = Runner::integer(w)) {
        v.i = *n;
        return "";
      }
      return "the argument is an integer or a \"text\"";
  }
  return "";
}

// "set int" and "set float" exist, "set bogus" does not: name what may follow "set".
std::string nextWords(const std::vector<std::string>& keys, const std::vector<Token>& w, size_t first) {
  std::vector<std::string> next;
  if (first >= w.size()) return "";
  // Tries the two-word prefix first, then one word, so the hint is as specific as it can be. "set
  // bogus" finds no key under "set bogus" and falls back to the words that follow "set".
  for (size_t n = std::min<size_t>(2, w.size() - first); n >= 1; --n) {
    std::string prefix;
    for (size_t k = 0; k < n; ++k) prefix += (k ? " " : "") + w[first + k].text;
    next.clear();
    for (auto& key : keys)
      if (key.rfind(prefix + " ", 0) == 0) {
        std::string rest = key.substr(prefix.size() + 1);
        rest = rest.substr(0, rest.find(' '));
        // The keys come sorted from a map, which puts equal next words side by side; comparing
        // with the last one is enough to drop repeats.
        if (next.empty() || next.back() != rest) next.push_back(rest);
      }
    if (!next.empty()) {
      std::string got = first + n < w.size() ? ", got \"" + w[first + n].text + "\"" : "";
      return prefix + " takes " + joined(next, "|") + got;
    }
  }
  return "";
}

// Tries keys of one, two and three words and keeps the last hit. For "ad rewarded shows 2", "ad"
// misses, "ad rewarded" hits and "ad rewarded shows" misses, so `used` is 2. A miss must not end
// the loop, since "ad" alone is no key. `used` is untouched when null is returned.
template <class Map>
const typename Map::mapped_type* longest(const Map& m, const std::vector<Token>& w, size_t first,
                                         size_t& used) {
  std::string key;
  const typename Map::mapped_type* found = nullptr;
  for (size_t n = 0; n < 3 && first + n < w.size(); ++n) {
    // A quoted word is always an argument, never part of a key.
    if (w[first + n].quoted) break;
    key += (n ? " " : "") + w[first + n].text;
    if (auto it = m.find(key); it != m.end()) {
      found = &it->second;
      used = n + 1;
    }
  }
  return found;
}

template <class Map>
std::vector<std::string> keysOf(const Map& m) {
  std::vector<std::string> k;
  for (auto& [key, v] : m) k.push_back(key);
  return k;
}

}  // namespace

// Specs and words are paired by position and only the counts are compared, which is why optional
// arguments must come last. `out` holds just the arguments given, so a command with optional ones
// has to look at size() before reading them. After an error it holds those converted so far.
std::string convertArgs(const std::vector<ArgSpec>& specs, const std::vector<Token>& words, size_t first,
                        const std::string& what, Args& out) {
  out.v.clear();
  // The test keeps the unsigned subtraction from wrapping when `first` is past the end.
  size_t given = words.size() > first ? words.size() - first : 0;
  size_t required = 0;
  for (auto& a : specs) required += !a.optional;
  if (given < required) return "missing argument for " + what;
  if (given > specs.size()) return "too many arguments for " + what;
  for (size_t k = 0; k < given; ++k) {
    ArgValue v;
    if (auto e = convertOne(specs[k], words[first + k], what, v); !e.empty()) return e;
    out.v.push_back(std::move(v));
  }
  return "";
}

const Command* RunnerTables::command(const std::vector<Token>& w, size_t first, size_t& used) const {
  return longest(commands_, w, first, used);
}

const Expectation* RunnerTables::expectation(const std::vector<Token>& w, size_t first, size_t& used) const {
  return longest(expectations_, w, first, used);
}

std::string RunnerTables::whatFollows(const std::vector<Token>& w, size_t first, bool expectation) const {
  return nextWords(expectation ? keysOf(expectations_) : keysOf(commands_), w, first);
}

// Strips a leading "not", finds the longest key, then converts what follows it. The check runs
// last because it reads the converted arguments, and it may also add to them.
ParsedExpectation parseExpectation(const std::vector<Token>& words, size_t first, const std::string& where) {
  ParsedExpectation p;
  p.negated = words.size() > first && words[first].text == "not";
  if (p.negated) ++first;
  if (words.size() <= first) throw ScriptError(where + "expect needs what to expect");
  size_t used = 0;
  p.e = runnerTables().expectation(words, first, used);
  if (!p.e) {
    std::string e = runnerTables().whatFollows(words, first, true);
    throw ScriptError(where + (e.empty() ? "unknown expectation \"" + words[first].text + "\"" : e));
  }
  std::string name;
  for (size_t k = 0; k < used; ++k) name += (k ? " " : "") + words[first + k].text;
  if (p.negated && !p.e->negatable) throw ScriptError(where + "\"" + name + "\" cannot take not");
  std::string e = convertArgs(p.e->args, words, first + used, "expect " + name, p.args);
  if (e.empty() && p.e->check) e = p.e->check(p.args);
  if (!e.empty()) throw ScriptError(where + e);
  return p;
}

// Keeps a reference to the game, which must outlive the runner.
Runner::Runner(Game& g, std::string file) : game_(g), file_(std::move(file)) {}

World& Runner::world() { return game_.world(); }

void Runner::parse() {
  std::string text, error;
  if (!readBoundedFile(file_, kMaxScriptBytes, text, error, "script")) throw ScriptError(error);
  parseText(text);
}

// Exactly one of expect.e and command is set in a line that is not empty; execute relies on this
// to tell them apart.
Runner::Line Runner::parseLine(int number, const std::string& raw, bool& empty) const {
  std::string err;
  Line l;
  l.number = number;
  auto words = tokenizeLine(raw, err);
  auto where = file_ + ":" + std::to_string(number) + ": ";
  // This has to come before the test for empty: a failed split returns no words and would
  // otherwise pass as a blank line.
  if (!err.empty()) throw ScriptError(where + err);
  empty = words.empty();
  if (empty) return l;
  // The raw text is kept because onCommand hands it on when the command runs.
  l.text = raw;
  if (words[0].text == "expect" && !words[0].quoted) {
    l.expect = parseExpectation(words, 1, where);
    return l;
  }
  size_t used = 0;
  l.command = runnerTables().command(words, 0, used);
  if (!l.command) {
    std::string e = runnerTables().whatFollows(words, 0, false);
    throw ScriptError(where + (e.empty() ? "unknown command \"" + words[0].text + "\"" : e));
  }
  std::string name;
  for (size_t k = 0; k < used; ++k) name += (k ? " " : "") + words[k].text;
  std::string e = convertArgs(l.command->args, words, used, name, l.args);
  if (e.empty() && l.command->check) e = l.command->check(l.args);
  if (!e.empty()) throw ScriptError(where + e);
  return l;
}

// Appends to lines_, so a second call adds to the script while its line numbers start again from
// 1. Blank lines are counted but not stored, which keeps the numbers in messages true to the text.
void Runner::parseText(const std::string& text) {
  std::istringstream in(text);
  std::string raw;
  int n = 0;
  while (std::getline(in, raw)) {
    bool empty = false;
    Line l = parseLine(++n, raw, empty);
    if (!empty) lines_.push_back(std::move(l));
  }
}

void Runner::runFrames(int n) {
  for (int i = 0; i < n; ++i)
    if (!game_.step()) return;
}

void Runner::fail(int line, const std::string& expected, const std::string& got) {
  ++failures_;
  // endl flushes, so the failure is written out before the next line runs.
  std::cout << file_ << ":" << line << ": expected " << expected << ", got " << got << std::endl;
}

void Runner::note(const std::string& text) { std::cout << file_ << ":" << line_ << ": " << text << "\n"; }

void Runner::execute(const Line& l) {
  // Set before anything runs, as note() and currentLine() read it.
  line_ = l.number;
  if (l.expect.e) {
    Outcome o = l.expect.e->test(*this, l.expect.args);
    if (l.expect.negated) {
      if (o.ok) fail(l.number, "not " + o.expected, o.got);
    } else if (!o.ok) {
      fail(l.number, o.expected, o.got);
    }
    return;
  }
  // The text goes out before the command runs: a command that steps frames itself would otherwise
  // be reported after those frames.
  if (l.command->recorded && onCommand) onCommand(l.text);
  l.command->run(*this, l.args);
}

int Runner::run() {
  for (auto& l : lines_) {
    // Once the game has quit, the expectations that directly follow are still tested; the first
    // command after that ends the script, along with everything below it.
    if (game_.quitRequested() && !l.expect.e) break;
    execute(l);
  }
  return failures_;
}

std::string checkRecordedCommand(const std::string& line) {
  std::string err;
  auto words = tokenizeLine(line, err);
  if (!err.empty()) return err;
  if (words.empty()) return "an empty command";
  size_t used = 0;
  const Command* c = runnerTables().command(words, 0, used);
  if (!c || !c->recorded) return "\"" + words[0].text + "\" is not a command of a recording";
  std::string name;
  for (size_t k = 0; k < used; ++k) name += (k ? " " : "") + words[k].text;
  Args args;
  std::string e = convertArgs(c->args, words, used, name, args);
  if (e.empty() && c->check) e = c->check(args);
  return e;
}

// The line is number 0 in messages. Failures count into the same total that run() returns.
void Runner::runLine(const std::string& text) {
  bool empty = false;
  Line l = parseLine(0, text, empty);
  if (!empty) execute(l);
}

// The whole text must be a finite number: "1.5x" leaves characters over and "1e999" becomes
// infinity, so both give nothing.
std::optional<double> Runner::number(const std::string& s) {
  if (s.empty()) return std::nullopt;
  char* end = nullptr;
  double v = std::strtod(s.c_str(), &end);
  if (end != s.c_str() + s.size() || !std::isfinite(v)) return std::nullopt;
  return v;
}

// from_chars takes no leading space or plus sign, and 2147483648 is refused as too large for int.
std::optional<int> Runner::integer(const std::string& s) {
  int v = 0;
  auto r = std::from_chars(s.data(), s.data() + s.size(), v);
  if (r.ec != std::errc() || r.ptr != s.data() + s.size()) return std::nullopt;
  return v;
}

// Default stream precision, six significant digits: for messages, not for values that must be read
// back exactly.
std::string Runner::format(double v) {
  std::ostringstream o;
  o << v;
  return o.str();
}

namespace {

struct RefParts {
  std::string cls, field;
  // -1 stands for a REF written without [N].
  int index = -1;
  std::vector<int> children;
};

// Splits the text first, then asks the registry whether the class has such a reference field.
// A.b[2]/0/1 gives class A, field b, index 2 and children 0 and 1. `p` may be partly filled when
// an error is returned.
std::string parseRef(const std::string& ref, RefParts& p) {
  auto dot = ref.find('.');
  if (dot == std::string::npos || dot == 0) return "a REF is CLASS.FIELD[N]/N..., got \"" + ref + "\"";
  p.cls = ref.substr(0, dot);
  size_t i = dot + 1;
  while (i < ref.size() && ref[i] != '[' && ref[i] != '/') p.field += ref[i++];
  if (p.field.empty()) return "a REF needs a field after the dot: \"" + ref + "\"";
  if (i < ref.size() && ref[i] == '[') {
    size_t close = ref.find(']', i);
    if (close == std::string::npos) return "unclosed [ in \"" + ref + "\"";
    auto n = Runner::integer(ref.substr(i + 1, close - i - 1));
    if (!n || *n < 0) return "bad index in \"" + ref + "\"";
    p.index = *n;
    i = close + 1;
  }
  while (i < ref.size()) {
    // Reached with another character only after a "]", as in A.b[2]x.
    if (ref[i] != '/') return "bad REF \"" + ref + "\"";
    size_t next = ref.find('/', i + 1);
    // A trailing or doubled slash leaves an empty piece, which integer() refuses.
    auto n = Runner::integer(ref.substr(i + 1, next == std::string::npos ? std::string::npos : next - i - 1));
    if (!n || *n < 0) return "bad child number in \"" + ref + "\"";
    p.children.push_back(*n);
    i = next == std::string::npos ? ref.size() : next;
  }
  const ClassInfo* info = Registry::instance().find(p.cls);
  if (!info) return "unknown class \"" + p.cls + "\" in \"" + ref + "\"";
  const FieldInfo* f = info->field(p.field);
  if (!f) return "class " + p.cls + " has no field \"" + p.field + "\"";
  if (!f->isReference) return p.cls + "." + p.field + " is not a reference to an object";
  return "";
}

}  // namespace

// Checks the form and the registered names only; whether the object exists is known when the line
// runs.
std::string Runner::checkRef(const std::string& ref) {
  RefParts p;
  return parseRef(ref, p);
}

// Looks the object up afresh on each call, so the result follows the world as it is now and should
// not be held across frames.
GameObject* Runner::resolveRef(const std::string& ref) {
  RefParts p;
  if (!parseRef(ref, p).empty()) return nullptr;
  Component* c = world().findComponentByClass(p.cls);
  if (!c) return nullptr;
  // find() and field() need no null test: parseRef succeeds only when both exist.
  const FieldInfo* f = Registry::instance().find(p.cls)->field(p.field);
  GameObject* o = f->objectAt(*c, p.index);
  for (int ch : p.children) {
    // Tested before each step down, so a missing or dead parent ends the walk; the last object is
    // tested on return.
    if (!alive(o)) return nullptr;
    o = o->child(static_cast<size_t>(ch));
  }
  return alive(o) ? o : nullptr;
}

}  // namespace tz
