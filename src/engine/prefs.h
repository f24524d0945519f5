#pragma once
#include <cstdint>
#include <filesystem>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

#include "engine/pref_key.h"
#include "engine/store_fs.h"

namespace tz {

// The preference store: an in-memory typed map (int32, float, text) persisted to one
// file. Reads and writes never touch the disk. A writer thread keeps its own copy of the
// map; the main thread hands it only the entries that changed, and the writer saves
// atomically and durably (temp file, fsync, rename, directory fsync), so a kill at any
// moment leaves either the previous file or the new one. The file before the last save
// stays beside it as <file>.prev, and each file carries a checksum: a damaged file is
// moved aside, logged, and the previous generation is read instead.
//
// Pending writes are persisted by tick(): a write is stamped with the last tick time the
// store has seen, and tick() hands the changes to the writer once the oldest unsaved
// write is 1 s old. save() waits until everything so far is on disk. Destruction
// persists whatever is still pending and joins the writer. Main thread only; the log
// is only ever called on the main thread.
class Prefs {
 public:
  enum class Type { Int, Float, Text };
  using Value = std::variant<int32_t, float, std::string>;
  using Log = std::function<void(const std::string&)>;

  // A key with its hash already known (typed keys carry one).
  struct HashedKey {
    std::string_view name;
    size_t hash;
  };
  // Transparent, so lookups take a string_view or a HashedKey without building a
  // std::string. Not noexcept on purpose: the table then keeps each node's hash, and a
  // probe compares hashes before texts.
  struct KeyHash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return prefKeyHash(s); }
    size_t operator()(const HashedKey& k) const { return k.hash; }
  };
  struct KeyEqual {
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const { return a == b; }
    bool operator()(const HashedKey& a, std::string_view b) const { return a.name == b; }
    bool operator()(std::string_view a, const HashedKey& b) const { return a == b.name; }
  };
  using Map = std::unordered_map<std::string, Value, KeyHash, KeyEqual>;

  // Opens (or starts empty at) file. A damaged file is moved aside and reported
  // through log once; a missing folder is created. fs defaults to the real file system
  // and must outlive the store.
  Prefs(std::filesystem::path file, Log log, StoreFs* fs = nullptr);
  // An in-memory store that never persists (tests, benchmarks).
  Prefs();
  ~Prefs();
  Prefs(const Prefs&) = delete;
  Prefs& operator=(const Prefs&) = delete;

  // A missing key, or one holding another kind, yields the kind's default.
  int32_t getInt(std::string_view key) const { return intAt(find(key)); }
  float getFloat(std::string_view key) const { return floatAt(find(key)); }
  const std::string& getString(std::string_view key) const { return textAt(find(key)); }
  bool hasKey(std::string_view key) const { return find(key) != nullptr; }

  void setInt(std::string_view key, int32_t v) { put<int32_t>(key, v); }
  void setFloat(std::string_view key, float v) { put<float>(key, v); }
  void setString(std::string_view key, std::string v) { put<std::string>(key, std::move(v)); }

  // Typed access: the key decides the kind, so a read of the wrong kind does not compile.
  // The game's own code goes through these; the untyped calls above serve the runner
  // and the dump, which meet keys as text.
  int32_t get(Key<int32_t> k) const { return intAt(find(hashed(k))); }
  float get(Key<float> k) const { return floatAt(find(hashed(k))); }
  const std::string& get(Key<std::string> k) const { return textAt(find(hashed(k))); }
  void set(Key<int32_t> k, int32_t v) { put<int32_t>(hashed(k), v); }
  void set(Key<float> k, float v) { put<float>(hashed(k), v); }
  void set(Key<std::string> k, std::string v) { put<std::string>(hashed(k), std::move(v)); }
  template <class T>
  bool has(Key<T> k) const {
    return find(hashed(k)) != nullptr;
  }

  // The explicit save request, also made at quit: everything written so far is durable
  // before it returns (nothing is written when nothing changed). False when writing
  // failed; the changes then stay pending, and saveError() tells why.
  bool save();
  // Hands everything written so far to the writer at once and returns without waiting for
  // the disk (a scene replacement: a durable save there held the load frame for the
  // fsyncs). The result is reported by later ticks, as for any hand-over.
  void persistSoon();
  // Hands pending changes to the writer when the first of them is at least 1 s old
  // (nowSeconds: any monotonic real-time clock), and reports the writer's results.
  // Called every frame. A failed write stays pending and is retried at most once per
  // second.
  void tick(double nowSeconds);
  // Some write is not yet known to be on disk (not handed over, being written, or failed).
  bool dirty() const;
  // Waits for the write in progress, if any, without starting another (tests, tools).
  void waitForWriter();
  // Why the latest save failed; empty after a successful one.
  const std::string& saveError() const { return saveError_; }

  const std::filesystem::path& file() const { return file_; }
  // Every entry, for the runner's dump.
  template <class F>
  void forEach(F&& f) const {
    for (auto& [k, e] : table_) f(k, e.value);
  }

  // The file format, exposed for the fuzz target and tests:
  //   {"version":2,"entries":{"<key>":{"type":"int|float|text","value":<v>},...},"crc32":"<8 hex>"}
  // followed by a newline. The checksum covers every byte before `,"crc32"`. Files of
  // version 1 (the same without the checksum) are still read. Ints are JSON integers in
  // int32 range. Floats are JSON numbers written with the shortest text that reads back
  // as the same value (so they round-trip exactly), or the strings "nan", "inf", "-inf".
  // Texts are JSON strings; bytes that are not UTF-8 are written as U+FFFD. parse()
  // returns nothing for anything else, with the reason in *error when given.
  static std::optional<Map> parse(std::string_view text, std::string* error = nullptr);
  static std::string serialize(const Map& m);

 private:
  struct Entry {
    Value value;
    bool queued = false;  // listed in changed_ since the last hand-over
  };
  using Table = std::unordered_map<std::string, Entry, KeyHash, KeyEqual>;
  class Writer;

  template <class T>
  static HashedKey hashed(Key<T> k) {
    return {k.name, k.hash};
  }
  template <class K>
  const Entry* find(const K& key) const {
    auto it = table_.find(key);
    return it == table_.end() ? nullptr : &it->second;
  }
  static int32_t intAt(const Entry* e) {
    const int32_t* v = e ? std::get_if<int32_t>(&e->value) : nullptr;
    return v ? *v : 0;
  }
  static float floatAt(const Entry* e) {
    const float* v = e ? std::get_if<float>(&e->value) : nullptr;
    return v ? *v : 0.0f;
  }
  static const std::string& textAt(const Entry* e);
  static std::string_view nameOf(std::string_view k) { return k; }
  static std::string_view nameOf(const HashedKey& k) { return k.name; }
  // Writes v as a T under key; K is a string_view or a HashedKey.
  template <class T, class K>
  void put(const K& key, T v);

  void open();
  static constexpr size_t kSpareNodes = 32;
  static constexpr size_t kKeyRoom = 48;
  static void makeNodes(size_t n, std::vector<Table::node_type>& out);
  void makeSpareNodes();
  void changed(Table::value_type& kv);
  bool pending() const { return !changed_.empty() || retry_; }
  void handOver();
  void collect();

  std::filesystem::path file_;
  Log log_;
  StoreFs* fs_ = nullptr;
  Table table_;
  std::vector<Table::value_type*> changed_;  // nodes never move and keys are never erased
  std::vector<Table::node_type> spare_;      // made up front for keys new to the store
  std::unique_ptr<Writer> writer_;
  uint64_t handedOver_ = 0;  // jobs given to the writer
  uint64_t collected_ = 0;   // jobs whose result has been reported
  bool retry_ = false;       // the last write failed: write again
  bool failLogged_ = false;  // one log line per run of failures
  std::string saveError_;
  double dirtySince_ = std::numeric_limits<double>::quiet_NaN();
  double lastTick_ = std::numeric_limits<double>::quiet_NaN();
  double retryAfter_ = -std::numeric_limits<double>::infinity();
};

}  // namespace tz
