#include "app/replay.h"

#include <algorithm>
#include <charconv>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <sstream>
#include <stdexcept>
#include <type_traits>

#include "app/game.h"
#include "app/options.h"
#include "app/runner.h"
#include "engine/bounded_file.h"
#include "engine/data_file.h"
#include "engine/prefs.h"
#include "engine/scene_service.h"
#include "engine/settings.h"
#include "engine/world.h"

namespace tz {

namespace {

// Hashes only types of one width everywhere: a size_t is 8 bytes here and 4 in the
// browser, and a hash must not tell the two apart. One multiply a value, not a byte:
// the recorder hashes after every frame. Each step is a bijection of the state, so one
// changed value keeps the hash changed.
struct Fnv {
  uint64_t h = 1469598103934665603ull;
  void word(uint64_t w) {
    h = (h ^ w) * 1099511628211ull;
    h ^= h >> 32;
  }
  template <class T>
  void value(const T& v) {
    static_assert(std::is_same_v<T, bool> || std::is_same_v<T, int32_t> || std::is_same_v<T, int64_t> ||
                      std::is_same_v<T, uint64_t> || std::is_same_v<T, float> || std::is_same_v<T, double>,
                  "a fixed-width type");
    uint64_t w = 0;
    std::memcpy(&w, &v, sizeof v);
    word(w);
  }
  void count(size_t n) { value(uint64_t{n}); }
  void text(const std::string& s) {
    count(s.size());
    for (size_t i = 0; i < s.size(); i += 8) {
      uint64_t w = 0;
      std::memcpy(&w, s.data() + i, std::min<size_t>(8, s.size() - i));
      word(w);
    }
  }
};

// The local placement: the world's follows from it and the tree, which is hashed too,
// and costs a walk up the parents for every object.
void hashObject(Fnv& f, const GameObject& o) {
  f.text(o.name);
  f.value(o.activeSelf());
  const vec3 p = o.localPosition(), s = o.localScale();
  const quat q = o.localRotation();
  f.value(p.x), f.value(p.y), f.value(p.z);
  f.value(q.x), f.value(q.y), f.value(q.z), f.value(q.w);
  f.value(s.x), f.value(s.y), f.value(s.z);
  f.count(o.children().size());
  for (const GameObject* c : o.children()) hashObject(f, *c);
}

// Hexadecimal notation keeps every bit, where rounded decimals could shift a replay: 0.5 is
// written as 0x1p-1 and read back exactly.
std::string hexFloat(double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%a", v);
  return buf;
}

std::string quoted(const std::string& s) {
  std::string out = "\"";
  for (char c : s) {
    if (c == '"' || c == '\\') out += '\\';
    // The file is read line by line, so a line break inside a settings text must not appear as
    // one.
    if (c == '\n') {
      out += "\\n";
      continue;
    }
    out += c;
  }
  return out + "\"";
}

// The inverse of quoted() for the rest of a line from position i.
std::string unquoted(const std::string& line, size_t i) {
  std::string out;
  if (i >= line.size() || line[i] != '"') return out;
  for (++i; i < line.size() && line[i] != '"'; ++i) {
    if (line[i] == '\\' && i + 1 < line.size()) {
      ++i;
      out += line[i] == 'n' ? '\n' : line[i];
    } else {
      out += line[i];
    }
  }
  return out;
}

std::string hashText(uint64_t h) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%016" PRIx64, h);
  return buf;
}

}  // namespace

uint64_t stateHash(World& w) {
  Fnv f;
  f.value(w.clock().frame());
  f.value(w.clock().gameTime());
  f.value(w.clock().timeScale());
  f.text(w.scenes().currentName());
  // The store keeps no order: hash it by key.
  std::vector<std::pair<std::string, Prefs::Value>> store;
  w.prefs().forEach([&](const std::string& k, const Prefs::Value& v) { store.emplace_back(k, v); });
  std::sort(store.begin(), store.end(), [](auto& a, auto& b) { return a.first < b.first; });
  for (auto& [k, v] : store) {
    f.text(k);
    f.count(v.index());
    if (auto* i = std::get_if<int32_t>(&v))
      f.value(*i);
    else if (auto* x = std::get_if<float>(&v))
      f.value(*x);
    else
      f.text(std::get<std::string>(v));
  }
  for (const GameObject* o : w.roots()) hashObject(f, *o);
  return f.h;
}

// --- recording -------------------------------------------------------------------------

bool ReplayRecorder::start(const Options& o, bool scripted, const Prefs& store, std::string& error) {
  out_.open(file_, std::ios::binary | std::ios::trunc);
  if (!out_) {
    error = "cannot write the recording " + file_;
    return false;
  }
  out_ << "target-zero replay 1\nseed " << o.seed << "\nscripted " << (scripted ? 1 : 0) << "\n";
  // Recordings are attached to bug reports: the leaderboard's address and code stay out
  // (a replay plays back without them).
  for (auto& s : o.settings)
    out_ << "settings " << quoted(Settings::withoutSecrets(readDataFile(s)).dump()) << "\n";
  store.forEach([&](const std::string& k, const Prefs::Value& v) {
    if (auto* i = std::get_if<int32_t>(&v))
      out_ << "pref int " << k << " " << *i << "\n";
    else if (auto* x = std::get_if<float>(&v))
      out_ << "pref float " << k << " " << hexFloat(*x) << "\n";
    else
      out_ << "pref text " << k << " " << quoted(std::get<std::string>(v)) << "\n";
  });
  return static_cast<bool>(out_);
}

void ReplayRecorder::command(const std::string& line) { out_ << "c " << line << "\n"; }

// The step is written only when it changes; a bare "f" repeats the one before, and the player
// carries its dt over in the same way.
double ReplayRecorder::beginFrame(double dt) {
  if (dt != lastDt_)
    out_ << "f " << hexFloat(dt) << "\n";
  else
    out_ << "f\n";
  lastDt_ = dt;
  return dt;
}

void ReplayRecorder::endFrame(World& w) {
  if (w.clock().frame() % kHashEvery == 0)
    out_ << "h " << w.clock().frame() << " " << hashText(stateHash(w)) << "\n";
}

// Writes a value only when it differs from the last one for that control, and a control not seen
// before counts as 0, as in ReplayPlayer::read. Reads of 0, 0, 1, 1, 0 leave two records, 1 and 0.
// An empty name becomes "-" so the line still splits into its fields.
float ReplayRecorder::read(char channel, const std::string& name, float live) {
  auto key = std::make_pair(channel, name);
  auto it = values_.find(key);
  const float before = it == values_.end() ? 0.0f : it->second;
  // Bit-exact: a replay must hand the game the very same value.
  if (std::memcmp(&before, &live, sizeof live) != 0) {
    out_ << "i " << channel << " " << (name.empty() ? "-" : name) << " " << hexFloat(live) << "\n";
    values_[key] = live;
  }
  return live;
}

bool ReplayRecorder::finish(World& w) {
  out_ << "end " << w.clock().frame() << " " << hashText(stateHash(w)) << "\n";
  // Flushing first lets a write that fails only now show in the returned state.
  out_.flush();
  return static_cast<bool>(out_);
}

// --- playing back ----------------------------------------------------------------------

ReplayPlayer::ReplayPlayer(const std::string& file) : file_(file) {
  std::string text, error;
  if (!readBoundedFile(file, kMaxReplayBytes, text, error, "recording")) throw std::runtime_error(error);
  if (text.empty()) throw std::runtime_error(file + ": an empty file, not a recording");
  std::istringstream in(text);
  std::string line;
  int n = 0;
  auto bad = [&](const std::string& why) {
    return std::runtime_error(file + ":" + std::to_string(n) + ": " + why);
  };
  auto hash = [&](const std::string& h) {
    uint64_t v = 0;
    auto r = std::from_chars(h.data(), h.data() + h.size(), v, 16);
    if (h.size() != 16 || r.ec != std::errc() || r.ptr != h.data() + h.size())
      throw bad("bad hash \"" + h + "\"");
    return v;
  };
  bool started = false, ended = false;
  Frame cur;
  std::vector<std::string> waiting;  // commands before the next frame
  double dt = 1.0 / 60;
  while (std::getline(in, line)) {
    ++n;
    if (n == 1) {
      if (line != "target-zero replay 1") throw bad("not a recording of this game");
      continue;
    }
    std::istringstream words(line);
    std::string kind;
    words >> kind;
    if (ended && !kind.empty()) throw bad("records after the end line");
    if (kind == "f") {
      std::string d;
      if (words >> d) {
        char* end = nullptr;
        dt = std::strtod(d.c_str(), &end);
        if (*end || !(dt >= 0 && dt <= 1)) throw bad("bad time step \"" + d + "\"");
      }
      if (started) frames_.push_back(std::move(cur));
      cur = Frame{};
      cur.dt = dt;
      cur.commands = std::move(waiting);
      waiting.clear();
      started = true;
    } else if (kind == "i") {
      std::string ch, name, v;
      if (!(words >> ch >> name >> v) || ch.size() != 1 || !started) throw bad("bad input record");
      char* end = nullptr;
      const float x = std::strtof(v.c_str(), &end);
      if (*end) throw bad("bad input value \"" + v + "\"");
      cur.reads.push_back({{ch[0], name == "-" ? std::string() : name}, x});
    } else if (kind == "c") {
      // Only what a recording writes: commands that change the game, none that run
      // frames of their own or test anything.
      std::string command = line.size() > 2 ? line.substr(2) : "";
      if (auto e = checkRecordedCommand(command); !e.empty()) throw bad(e);
      waiting.push_back(std::move(command));
    } else if (kind == "h" || kind == "end") {
      int64_t frame = 0;
      std::string h;
      if (!(words >> frame >> h) || frame < 0) throw bad("bad hash record");
      const uint64_t v = hash(h);
      if (kind == "h")
        hashes_[frame] = v;
      else
        endFrame_ = frame, endHash_ = v, ended = true;
    } else if (kind == "seed") {
      if (!(words >> seed_)) throw bad("bad seed");
    } else if (kind == "scripted") {
      int s = 1;
      if (!(words >> s) || (s != 0 && s != 1)) throw bad("bad scripted record");
      scripted_ = s != 0;
    } else if (kind == "settings") {
      settings_.push_back(unquoted(line, 9));
    } else if (kind == "pref") {
      std::string type, key;
      words >> type >> key;
      if (key.empty()) throw bad("bad store record");
      const size_t at = 5 + type.size() + 1 + key.size() + 1;
      std::string value = at < line.size() ? line.substr(at) : "";
      char* end = nullptr;
      if (type == "int") {
        int32_t v = 0;
        auto r = std::from_chars(value.data(), value.data() + value.size(), v);
        if (value.empty() || r.ec != std::errc() || r.ptr != value.data() + value.size())
          throw bad("bad whole number \"" + value + "\" for " + key);
        prefInts_.push_back({key, value});
      } else if (type == "float") {
        std::strtof(value.c_str(), &end);
        if (value.empty() || *end) throw bad("bad number \"" + value + "\" for " + key);
        prefFloats_.push_back({key, value});
      } else if (type == "text") {
        prefTexts_.push_back({key, unquoted(line, at)});
      } else {
        throw bad("bad store record");
      }
    } else if (!kind.empty()) {
      throw bad("unknown record \"" + kind + "\"");
    }
  }
  // A recording cut short has no end line: it cannot say how its run ended.
  if (!ended) throw std::runtime_error(file + ": no end line, the recording is incomplete");
  if (started) frames_.push_back(std::move(cur));
  trailing_ = std::move(waiting);
}

void ReplayPlayer::fillStore(Prefs& p) const {
  for (auto& [k, v] : prefInts_) p.setInt(k, static_cast<int32_t>(std::strtol(v.c_str(), nullptr, 10)));
  for (auto& [k, v] : prefFloats_) p.setFloat(k, std::strtof(v.c_str(), nullptr));
  for (auto& [k, v] : prefTexts_) p.setString(k, v);
}

double ReplayPlayer::beginFrame(double dt) {
  // Past the last recorded frame the caller's own step is used.
  if (next_ >= frames_.size()) return dt;
  const Frame& f = frames_[next_++];
  // Values stay in the map between frames, so a held control keeps its value until a record
  // changes it.
  for (auto& [key, v] : f.reads) values_[key] = v;
  return f.dt;
}

void ReplayPlayer::endFrame(World& w) {
  // Keeps the first difference only, since later frames would mostly differ as a result of it.
  // Frame 0 stands for no difference.
  if (diff_.frame) return;
  auto it = hashes_.find(w.clock().frame());
  if (it == hashes_.end()) return;
  const uint64_t got = stateHash(w);
  if (got != it->second) diff_ = {w.clock().frame(), got, it->second};
}

float ReplayPlayer::read(char channel, const std::string& name, float) {
  auto it = values_.find({channel, name});
  return it == values_.end() ? 0.0f : it->second;
}

// --- the --replay run ------------------------------------------------------------------

int runReplay(const Options& given) {
  // Parsed before the folder and the game exist, so a bad recording throws without leaving
  // anything behind.
  ReplayPlayer tape(given.replay);
  namespace fs = std::filesystem;
  // A store and settings of its own: a replay never touches the player's folder.
  std::string tmpl = (fs::temp_directory_path() / "target-zero-replay-XXXXXX").string();
  // mkdtemp replaces the X's in the string itself, so tmpl holds the real folder name afterwards.
  if (!mkdtemp(tmpl.data())) throw std::runtime_error("cannot make a folder for the replay");
  const fs::path dir = tmpl;
  // Declared before the game and so destroyed after it: the folder goes once the game has let go
  // of its store, also when an exception ends the run.
  struct Cleanup {
    fs::path dir;
    ~Cleanup() {
      std::error_code ec;
      fs::remove_all(dir, ec);
    }
  } cleanup{dir};

  Options o = given;
  o.seed = tape.seed();
  o.dataDir = (dir / "data").string();
  o.script.clear();
  o.record.clear();
  o.autoplay.reset();
  o.scripted = tape.scripted() ? 1 : 0;
  o.settings.clear();
  for (size_t i = 0; i < tape.settings().size(); ++i) {
    auto f = dir / ("settings-" + std::to_string(i) + ".json");
    // The temporary stream closes at the end of the statement, so the file is complete before the
    // game reads it.
    std::ofstream(f, std::ios::binary) << tape.settings()[i];
    o.settings.push_back(f.string());
  }
  // Settings given with --replay go over the recorded ones: a changed rule.
  for (auto& s : given.settings) o.settings.push_back(s);

  Game game(o, [&](Prefs& p) { tape.fillStore(p); });
  game.setTape(&tape, &tape);
  Runner runner(game, given.replay);
  int64_t played = 0;
  for (auto& f : tape.frames()) {
    // Commands go in ahead of the step, at the point in the run where they were recorded.
    for (auto& c : f.commands) runner.runLine(c);
    if (!game.step()) break;
    ++played;
    if (tape.difference().frame) break;
  }
  // Commands after the last frame make sense only when all frames were played and matched.
  if (!tape.difference().frame && played == int64_t(tape.frames().size()))
    for (auto& c : tape.trailing()) runner.runLine(c);
  // Taken before close(), which stops the world.
  const int64_t last = game.world().clock().frame();
  const uint64_t lastHash = stateHash(game.world());
  if (auto& d = tape.difference(); d.frame) {
    std::cout << given.replay << ": frame " << d.frame << " differs from the recording (state "
              << hashText(d.got) << ", recorded " << hashText(d.want) << ")" << std::endl;
    return 1;
  }
  // Catches a change after the last hash taken at an interval, and a run that stopped early.
  if (last != tape.lastFrame() || lastHash != tape.lastHash()) {
    std::cout << given.replay << ": the run ended at frame " << last << ", the recording at frame "
              << tape.lastFrame() << (last == tape.lastFrame() ? " with another state" : "") << std::endl;
    return 1;
  }
  std::cout << given.replay << ": " << played << " frames replayed, every state hash equal" << std::endl;
  return game.close() ? 0 : 2;
}

}  // namespace tz
