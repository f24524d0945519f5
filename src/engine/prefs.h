#pragma once
#include <cstdint>
#include <filesystem>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>

#include "engine/pref_key.h"

namespace tz {

// The preference store: an in-memory typed map (int32, float, text) persisted to one
// file. Reads and writes never touch the disk; saving writes atomically and durably
// (temp file, fsync, rename, directory fsync), so a crash at any moment leaves either
// the previous file or the new one.
//
// Pending writes are persisted by tick(): a write is stamped with the last tick time the
// store has seen, and tick() persists once the oldest unsaved write is 1 s old. With
// tick() called every frame, a write is on disk within about one second plus a frame.
// Destruction persists whatever is still pending. Main thread only.
class Prefs {
 public:
  enum class Type { Int, Float, Text };
  using Value = std::variant<int32_t, float, std::string>;
  using Log = std::function<void(const std::string&)>;

  // Lets find() take a string_view without building a std::string.
  struct KeyHash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
  };
  using Map = std::unordered_map<std::string, Value, KeyHash, std::equal_to<>>;

  // Opens (or starts empty at) file. A damaged file is moved aside and reported
  // through log once; a missing folder is created.
  Prefs(std::filesystem::path file, Log log);
  // An in-memory store that never persists (tests, benchmarks).
  Prefs();
  ~Prefs();
  Prefs(const Prefs&) = delete;
  Prefs& operator=(const Prefs&) = delete;

  // A missing key, or one holding another kind, yields the kind's default.
  int32_t getInt(std::string_view key) const;
  float getFloat(std::string_view key) const;
  const std::string& getString(std::string_view key) const;
  bool hasKey(std::string_view key) const;

  void setInt(std::string_view key, int32_t v);
  void setFloat(std::string_view key, float v);
  void setString(std::string_view key, std::string v);

  // Typed access: the key decides the kind, so a read of the wrong kind does not compile.
  // The game's own code goes through these; the untyped calls above serve the runner
  // and the dump, which meet keys as text.
  int32_t get(Key<int32_t> k) const { return getInt(k.name); }
  float get(Key<float> k) const { return getFloat(k.name); }
  const std::string& get(Key<std::string> k) const { return getString(k.name); }
  void set(Key<int32_t> k, int32_t v) { setInt(k.name, v); }
  void set(Key<float> k, float v) { setFloat(k.name, v); }
  void set(Key<std::string> k, std::string v) { setString(k.name, std::move(v)); }
  template <class T>
  bool has(Key<T> k) const {
    return hasKey(k.name);
  }

  // The explicit save request: durable before it returns. False when writing failed.
  bool save();
  // Persists when writes are pending and the first of them is at least 1 s old
  // (nowSeconds: any monotonic real-time clock). Called every frame. A failed write
  // stays pending and is retried at most once per second.
  void tick(double nowSeconds);
  bool dirty() const { return dirty_; }

  const std::filesystem::path& file() const { return file_; }
  // Every entry, for the runner's dump.
  template <class F>
  void forEach(F&& f) const {
    for (auto& [k, v] : map_) f(k, v);
  }

  // The file format, exposed for the fuzz target and tests:
  //   {"version":1,"entries":{"<key>":{"type":"int|float|text","value":<v>}}}
  // Ints are JSON integers in int32 range. Floats are JSON numbers written with the
  // shortest text that reads back as the same value (so they round-trip exactly), or
  // the strings "nan", "inf", "-inf". Texts are JSON strings; bytes that are not UTF-8
  // are written as U+FFFD. parse() returns nothing for anything else, with the reason
  // in *error when given.
  static std::optional<Map> parse(std::string_view text, std::string* error = nullptr);
  static std::string serialize(const Map& m);

 private:
  void open();
  void markDirty() {
    if (!dirty_) {
      dirty_ = true;
      dirtySince_ = lastTick_;  // NaN before the first tick: stamped by that tick
    }
  }
  bool persist();

  std::filesystem::path file_;
  Log log_;
  Map map_;
  bool dirty_ = false;
  bool blocked_ = false;     // a damaged file could not be moved aside: never overwrite it
  bool failLogged_ = false;  // one log line per run of failures
  double dirtySince_ = std::numeric_limits<double>::quiet_NaN();
  double lastTick_ = std::numeric_limits<double>::quiet_NaN();
  double retryAfter_ = -std::numeric_limits<double>::infinity();
};

}  // namespace tz
