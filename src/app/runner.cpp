#include "app/runner.h"

#include <charconv>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

#include "app/game.h"
#include "engine/registry.h"
#include "engine/world.h"

namespace tz {

std::map<std::string, Runner::Command>& Runner::commands() {
  static std::map<std::string, Command> c;
  return c;
}

std::map<std::string, Runner::Expectation>& Runner::expectations() {
  static std::map<std::string, Expectation> e;
  return e;
}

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
      out.push_back(std::move(t));
    } else {
      Token t;
      while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') t.text += line[i++];
      out.push_back(std::move(t));
    }
  }
  return out;
}

Runner::Runner(Game& g, std::string file) : game_(g), file_(std::move(file)) {}

World& Runner::world() { return game_.world(); }

void Runner::parse() {
  std::error_code ec;
  if (std::filesystem::is_directory(file_, ec)) throw ScriptError(file_ + ": is a folder, not a script");
  std::ifstream in(file_, std::ios::binary);
  if (!in) throw ScriptError(file_ + ": cannot read the script");
  // Read at most one byte past the cap, so an endless file (a device) stops at once.
  std::string text(kMaxScriptBytes + 1, '\0');
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  if (in.bad()) throw ScriptError(file_ + ": cannot read the script");
  text.resize(static_cast<size_t>(in.gcount()));
  if (text.size() > kMaxScriptBytes)
    throw ScriptError(file_ + ": the script is larger than " + std::to_string(kMaxScriptBytes >> 20) +
                      " MiB");
  parseText(text);
}

void Runner::parseText(const std::string& text) {
  std::istringstream in(text);
  std::string raw;
  int n = 0;
  while (std::getline(in, raw)) {
    ++n;
    std::string err;
    ScriptLine l;
    l.number = n;
    l.words = tokenizeLine(raw, err);
    auto where = file_ + ":" + std::to_string(n) + ": ";
    if (!err.empty()) throw ScriptError(where + err);
    if (l.words.empty()) continue;
    const std::string& cmd = l.word(0);
    if (cmd == "expect") {
      size_t first = 1;
      bool negated = l.size() > 1 && l.word(1) == "not";
      if (negated) ++first;
      if (l.size() <= first) throw ScriptError(where + "expect needs what to expect");
      auto it = expectations().find(l.word(first));
      if (it == expectations().end())
        throw ScriptError(where + "unknown expectation \"" + l.word(first) + "\"");
      if (negated && !it->second.negatable)
        throw ScriptError(where + "\"" + l.word(first) + "\" cannot take not");
      size_t args = l.size() - first - 1;
      if (args < it->second.minArgs)
        throw ScriptError(where + "missing argument for expect " + l.word(first));
      if (args > it->second.maxArgs)
        throw ScriptError(where + "too many arguments for expect " + l.word(first));
      if (it->second.validate) {
        std::string e = it->second.validate(l, first + 1);
        if (!e.empty()) throw ScriptError(where + e);
      }
    } else {
      auto it = commands().find(cmd);
      if (it == commands().end()) throw ScriptError(where + "unknown command \"" + cmd + "\"");
      size_t args = l.size() - 1;
      if (args < it->second.minArgs) throw ScriptError(where + "missing argument for " + cmd);
      if (args > it->second.maxArgs) throw ScriptError(where + "too many arguments for " + cmd);
      if (it->second.validate) {
        std::string e = it->second.validate(l);
        if (!e.empty()) throw ScriptError(where + e);
      }
    }
    lines_.push_back(std::move(l));
  }
}

void Runner::runFrames(int n) {
  for (int i = 0; i < n; ++i)
    if (!game_.step()) return;
}

void Runner::fail(const ScriptLine& l, const std::string& expected, const std::string& got) {
  ++failures_;
  std::cout << file_ << ":" << l.number << ": expected " << expected << ", got " << got << std::endl;
}

int Runner::run() {
  for (auto& l : lines_) {
    if (game_.quitRequested() && l.word(0) != "expect") break;
    if (l.word(0) == "expect") {
      size_t first = 1;
      bool negated = l.word(1) == "not";
      if (negated) ++first;
      auto& e = expectations().at(l.word(first));
      Outcome o = e.check(*this, l, first + 1);
      if (negated) {
        if (o.ok) fail(l, "not " + o.expected, o.got);
      } else if (!o.ok) {
        fail(l, o.expected, o.got);
      }
    } else {
      commands().at(l.word(0)).run(*this, l);
    }
  }
  return failures_;
}

std::optional<double> Runner::number(const std::string& s) {
  if (s.empty()) return std::nullopt;
  char* end = nullptr;
  double v = std::strtod(s.c_str(), &end);
  if (end != s.c_str() + s.size() || !std::isfinite(v)) return std::nullopt;
  return v;
}

std::optional<int> Runner::integer(const std::string& s) {
  int v = 0;
  auto r = std::from_chars(s.data(), s.data() + s.size(), v);
  if (r.ec != std::errc() || r.ptr != s.data() + s.size()) return std::nullopt;
  return v;
}

std::string Runner::format(double v) {
  std::ostringstream o;
  o << v;
  return o.str();
}

std::string Runner::needNumber(const ScriptLine& l, size_t i) {
  return number(l.word(i)) ? "" : "\"" + l.word(i) + "\" is not a number";
}

std::string Runner::needInt(const ScriptLine& l, size_t i) {
  if (integer(l.word(i))) return "";
  long long wide = 0;
  const std::string& w = l.word(i);
  auto r = std::from_chars(w.data(), w.data() + w.size(), wide);
  if (r.ptr == w.data() + w.size() && (r.ec == std::errc::result_out_of_range || r.ec == std::errc()))
    return "\"" + w + "\" is out of range (a whole number from -2147483648 to 2147483647)";
  return "\"" + w + "\" is not a whole number";
}

std::string Runner::needText(const ScriptLine& l, size_t i) {
  return l.words[i].quoted ? "" : "expected a \"text\" in double quotes";
}

namespace {

struct RefParts {
  std::string cls, field;
  int index = -1;
  std::vector<int> children;
};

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
    if (ref[i] != '/') return "bad REF \"" + ref + "\"";
    size_t next = ref.find('/', i + 1);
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

std::string Runner::checkRef(const std::string& ref) {
  RefParts p;
  return parseRef(ref, p);
}

GameObject* Runner::resolveRef(const std::string& ref) {
  RefParts p;
  if (!parseRef(ref, p).empty()) return nullptr;
  Component* c = world().findComponentByClass(p.cls);
  if (!c) return nullptr;
  const FieldInfo* f = Registry::instance().find(p.cls)->field(p.field);
  GameObject* o = f->objectAt(*c, p.index);
  for (int ch : p.children) {
    if (!alive(o)) return nullptr;
    o = o->child(static_cast<size_t>(ch));
  }
  return alive(o) ? o : nullptr;
}

}  // namespace tz
