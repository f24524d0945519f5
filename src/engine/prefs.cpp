#include "engine/prefs.h"

#include <pthread.h>
#include <sched.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cerrno>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <ctime>
#include <mutex>
#include <nlohmann/json.hpp>
#include <thread>

#include "engine/crc32.h"
#include "platform/std_compat.h"

namespace tz {

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

const std::string kEmptyText;

// The file ends in exactly this, with the checksum's eight lowercase hex digits between
// the two parts. Lowercase only: an upper-case digit would be a flipped bit that still
// reads as the same number.
constexpr std::string_view kTrailerHead = ",\"crc32\":\"";
constexpr std::string_view kTrailerTail = "\"}\n";
constexpr size_t kTrailerSize = kTrailerHead.size() + 8 + kTrailerTail.size();

std::string errnoText(int e) { return std::strerror(e); }

fs::path folderOf(const fs::path& file) {
  fs::path dir = file.parent_path();
  return dir.empty() ? fs::path(".") : dir;
}

fs::path withSuffix(const fs::path& file, const char* suffix) {
  fs::path p = file;
  p += suffix;
  return p;
}

// Empty string on success, else what went wrong. The current file becomes <file>.prev
// just before the new one takes its name; a kill between the two renames leaves no
// <file> but a whole <file>.prev, which open() reads.
std::string writeAtomically(StoreFs& sfs, const fs::path& file, std::string_view text) {
  const fs::path tmp = withSuffix(file, ".tmp");
  const fs::path prev = withSuffix(file, ".prev");
  const fs::path dir = folderOf(file);
  int h = -1;
  int e = sfs.createFile(tmp, &h);
  if (e == ENOENT) {
    // The folder went away while running: make it again.
    sfs.makeFolders(dir);
    e = sfs.createFile(tmp, &h);
  }
  if (e) return "cannot create " + tmp.string() + ": " + errnoText(e);

  auto fail = [&](const char* what, const fs::path& p, int err) {
    if (h >= 0) sfs.closeFile(h);
    sfs.remove(tmp);
    return std::string(what) + " " + p.string() + ": " + errnoText(err);
  };
  if ((e = sfs.writeFile(h, text))) return fail("cannot write", tmp, e);
  if ((e = sfs.syncFile(h))) return fail("cannot sync", tmp, e);
  e = sfs.closeFile(h);
  h = -1;
  if (e) return fail("cannot close", tmp, e);
  if ((e = sfs.rename(file, prev)) && e != ENOENT) return fail("cannot keep the previous save as", prev, e);
  if ((e = sfs.rename(tmp, file))) return fail("cannot rename onto", file, e);
  if ((e = sfs.syncFolder(dir))) return "cannot sync folder of " + file.string() + ": " + errnoText(e);
  return {};
}

bool sameFloat(float a, float b) { return bitCast<uint32_t>(a) == bitCast<uint32_t>(b); }

// Length of the well-formed UTF-8 sequence at s[i], or 0 when it is not one.
size_t utf8Length(std::string_view s, size_t i) {
  auto at = [&](size_t k) { return i + k < s.size() ? static_cast<unsigned char>(s[i + k]) : 0u; };
  auto cont = [&](size_t k, unsigned lo = 0x80, unsigned hi = 0xBF) { return at(k) >= lo && at(k) <= hi; };
  const unsigned c = at(0);
  if (c < 0x80) return 1;
  if (c >= 0xC2 && c <= 0xDF) return cont(1) ? 2 : 0;
  if (c == 0xE0) return cont(1, 0xA0) && cont(2) ? 3 : 0;
  if ((c >= 0xE1 && c <= 0xEC) || c == 0xEE || c == 0xEF) return cont(1) && cont(2) ? 3 : 0;
  if (c == 0xED) return cont(1, 0x80, 0x9F) && cont(2) ? 3 : 0;  // no surrogates
  if (c == 0xF0) return cont(1, 0x90) && cont(2) && cont(3) ? 4 : 0;
  if (c >= 0xF1 && c <= 0xF3) return cont(1) && cont(2) && cont(3) ? 4 : 0;
  if (c == 0xF4) return cont(1, 0x80, 0x8F) && cont(2) && cont(3) ? 4 : 0;
  return 0;
}

void appendJsonString(std::string& out, std::string_view s) {
  static constexpr char kHex[] = "0123456789abcdef";
  out += '"';
  for (size_t i = 0; i < s.size();) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    if (c >= 0x80) {
      if (size_t n = utf8Length(s, i)) {
        out.append(s.data() + i, n);
        i += n;
      } else {
        out += "\xEF\xBF\xBD";  // U+FFFD for each byte that is not UTF-8
        ++i;
      }
      continue;
    }
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\b':
        out += "\\b";
        break;
      case '\f':
        out += "\\f";
        break;
      default:
        if (c < 0x20) {
          out += "\\u00";
          out += kHex[c >> 4];
          out += kHex[c & 15];
        } else {
          out += static_cast<char>(c);
        }
    }
    ++i;
  }
  out += '"';
}

void appendFloat(std::string& out, float f) {
  if (std::isnan(f)) {
    out += "\"nan\"";
    return;
  }
  if (std::isinf(f)) {
    out += f > 0 ? "\"inf\"" : "\"-inf\"";
    return;
  }
  // Every float is exactly a double; the shortest text of that double reads back as it.
  char buf[64];
  auto r = shortestChars(buf, buf + sizeof buf, static_cast<double>(f));
  std::string_view text(buf, static_cast<size_t>(r.ptr - buf));
  out += text;
  // A number without '.' or exponent reads as an integer, which would lose -0.
  if (text.find_first_of(".e") == std::string_view::npos) out += ".0";
}

bool readHex8(std::string_view s, uint32_t& v);

// The text ends in a checksum trailer that matches it.
bool checksumMatches(std::string_view text) {
  if (text.size() < kTrailerSize) return false;
  const std::string_view trailer = text.substr(text.size() - kTrailerSize);
  uint32_t stored;
  return trailer.starts_with(kTrailerHead) && trailer.ends_with(kTrailerTail) &&
         readHex8(trailer.substr(kTrailerHead.size(), 8), stored) &&
         crc32(text.substr(0, text.size() - kTrailerSize)) == stored;
}

bool readHex8(std::string_view s, uint32_t& v) {
  v = 0;
  for (char c : s) {
    unsigned d;
    if (c >= '0' && c <= '9')
      d = static_cast<unsigned>(c - '0');
    else if (c >= 'a' && c <= 'f')
      d = static_cast<unsigned>(c - 'a' + 10);
    else
      return false;
    v = v << 4 | d;
  }
  return true;
}

}  // namespace

// The writer thread: owns a copy of the map, applies the changes it is handed and writes
// the whole copy. Jobs handed over while one is being written are merged into the next.
class Prefs::Writer {
 public:
  // Changed entries. Three of these circulate (being filled, queued, being written) and
  // keep their element buffers, so a hand-over in steady play allocates nothing.
  struct Delta {
    // Sized for the most keys a level changes between two hand-overs, with room for long
    // keys ("curHealthenemy10"), so that the first busy hand-over allocates nothing either.
    Delta() : items(64) {
      for (auto& [k, v] : items) k.reserve(48);
    }
    std::vector<std::pair<std::string, Value>> items;
    size_t n = 0;
    void add(const std::string& k, const Value& v) {
      if (n < items.size()) {
        items[n].first.assign(k);
        items[n].second = v;
      } else {
        items.emplace_back(k, v);
      }
      ++n;
    }
  };

  Writer(fs::path file, StoreFs& sfs, Map shadow, bool blocked)
      : file_(std::move(file)), fs_(sfs), shadow_(std::move(shadow)), blocked_(blocked) {
    fresh_.reserve(kSpareNodes);
    if constexpr (kHaveThreads) thread_ = std::thread([this] { run(); });
  }
  // Writes what is still queued, then stops.
  ~Writer() {
    {
      std::lock_guard lk(m_);
      stop_ = true;
    }
    wake_.notify_one();
    if (thread_.joinable()) thread_.join();
  }

  // Main thread: fill this, then submit it.
  Delta& next() { return next_; }
  // Queues next() and returns the number of the job that will carry it. Nodes the writer
  // has made since fill `spare` back up.
  uint64_t submit(std::vector<Table::node_type>& spare) {
    uint64_t job;
    {
      std::lock_guard lk(m_);
      while (spare.size() < kSpareNodes && !fresh_.empty()) {
        spare.push_back(std::move(fresh_.back()));
        fresh_.pop_back();
      }
      if (queued_.n == 0) {
        std::swap(queued_, next_);
      } else {
        for (size_t i = 0; i < next_.n; ++i) queued_.add(next_.items[i].first, next_.items[i].second);
      }
      next_.n = 0;
      job = ++submitted_;
      // Without a writer thread the hand-over is the write.
      if constexpr (!kHaveThreads) {
        std::unique_lock own(m_, std::adopt_lock);
        writeQueued(own);
        own.release();
      }
    }
    wake_.notify_one();
    return job;
  }

  void waitFor(uint64_t job) {
    if (finished() >= job) return;
    std::unique_lock lk(m_);
    done_.wait(lk, [&] { return finished_.load(std::memory_order_relaxed) >= job; });
  }

  uint64_t finished() const { return finished_.load(std::memory_order_acquire); }
  // What went wrong in the latest finished job; empty when it succeeded.
  std::string lastError() {
    std::lock_guard lk(m_);
    return lastError_;
  }

 private:
  void run() {
#ifdef __linux__
    // A batch thread never preempts the one that woke it: the frame that hands over
    // keeps its core, and the write takes the idle time.
    sched_param none{};
    pthread_setschedparam(pthread_self(), SCHED_BATCH, &none);
#endif
    std::unique_lock lk(m_);
    for (;;) {
      wake_.wait(lk, [&] { return stop_ || taken_ < submitted_; });
      if (taken_ == submitted_) return;  // stopping, nothing left
      writeQueued(lk);
    }
  }

  // Takes the queued job and writes it; called and returns with lk held.
  void writeQueued(std::unique_lock<std::mutex>& lk) {
    {
      std::swap(work_, queued_);
      queued_.n = 0;
      const uint64_t job = taken_ = submitted_;
      const size_t wanted = kSpareNodes - fresh_.size();
      lk.unlock();

      // Made here, so that the main thread's new keys never allocate.
      made_.clear();
      if (wanted) makeNodes(wanted, made_);

      std::string err;
      try {
        if (work_.n) behind_ = true;
        for (size_t i = 0; i < work_.n; ++i)
          shadow_.insert_or_assign(work_.items[i].first, work_.items[i].second);
        // Nothing changed since the last good write: nothing to do.
        if (behind_) {
          err = blocked_ ? std::string("a damaged file is in the way")
                         : writeAtomically(fs_, file_, serialize(shadow_));
          if (err.empty()) behind_ = false;
        }
      } catch (const std::exception& e) {
        err = e.what();
      }

      lk.lock();
      for (auto& node : made_) fresh_.push_back(std::move(node));
      lastError_ = std::move(err);
      finished_.store(job, std::memory_order_release);
      done_.notify_all();
    }
  }

  const fs::path file_;
  StoreFs& fs_;
  Map shadow_;           // writer thread only
  Delta work_;           // writer thread only
  Delta next_;           // main thread only
  bool behind_ = false;  // shadow_ holds changes the disk lacks (writer thread only)
  const bool blocked_;

  std::mutex m_;
  std::condition_variable wake_, done_;
  Delta queued_;
  std::vector<Table::node_type> fresh_;  // nodes for the main thread's spares
  std::vector<Table::node_type> made_;   // writer thread only
  uint64_t submitted_ = 0, taken_ = 0;
  std::atomic<uint64_t> finished_{0};
  std::string lastError_;
  bool stop_ = false;
  std::thread thread_;
};

Prefs::Prefs() { makeSpareNodes(); }

Prefs::Prefs(fs::path file, Log log, StoreFs* sfs)
    : file_(std::move(file)), log_(std::move(log)), fs_(sfs ? sfs : &StoreFs::posix()) {
  if (!file_.empty()) open();
  makeSpareNodes();
}

void Prefs::makeNodes(size_t n, std::vector<Table::node_type>& out) {
  Table scratch;
  scratch.reserve(n);
  for (size_t i = 0; i < n; ++i) scratch.emplace(std::to_string(i), Entry{});
  while (!scratch.empty()) {
    out.push_back(scratch.extract(scratch.begin()));
    out.back().key().reserve(kKeyRoom);
  }
}

// Keys written for the first time mid-play (a level's first win) take these nodes, and the
// buckets have room for them: such a write allocates nothing. The writer thread makes
// new ones as they are used.
void Prefs::makeSpareNodes() {
  table_.reserve(table_.size() + 4 * kSpareNodes);
  spare_.reserve(kSpareNodes);
  makeNodes(kSpareNodes, spare_);
  changed_.reserve(64);
}

Prefs::~Prefs() {
  if (!writer_) return;
  if (pending()) handOver();
  writer_->waitFor(handedOver_);
  collect();
  writer_.reset();
}

const std::string& Prefs::textAt(const Entry* e) {
  const std::string* v = e ? std::get_if<std::string>(&e->value) : nullptr;
  return v ? *v : kEmptyText;
}

void Prefs::open() {
  auto report = [&](const std::string& line) {
    if (log_) log_(line);
  };
  const fs::path dir = folderOf(file_);
  const fs::path prev = withSuffix(file_, ".prev");
  bool blocked = false;
  Map loaded;

  // Reads p into loaded (or, with checkOnly, only checks it): true when it held a good
  // store, false when missing or damaged (a damaged one is moved aside under a fresh
  // name and logged).
  auto load = [&](const fs::path& p, const char* what, const char* then, bool checkOnly = false) {
    std::string text, why;
    if (int e = fs_->readFile(p, text)) {
      if (e == ENOENT) return false;
      why = e == ENODEV ? "not a regular file" : "unreadable: " + errnoText(e);
    } else if (checkOnly && checksumMatches(text)) {
      return true;
    } else if (auto m = parse(text, &why)) {
      if (!checkOnly) loaded = std::move(*m);
      return true;
    }
    const std::string stamp = std::to_string(static_cast<long long>(std::time(nullptr)));
    int err = EEXIST;
    fs::path aside;
    for (int n = 0; n < 10000 && err == EEXIST; ++n) {
      aside = p;
      aside += ".damaged-" + stamp + "-" + std::to_string(n);
      err = fs_->renameNoReplace(p, aside);
    }
    if (err == 0) {
      fs_->syncFolder(dir);
      report(std::string(what) + " damaged (" + why + "): kept aside as " + aside.filename().string() + then);
    } else {
      blocked = true;
      failLogged_ = true;
      report(std::string(what) + " damaged (" + why + ") and could not be kept aside (" + errnoText(err) +
             "): changes will not be saved");
    }
    return false;
  };

  if (int e = fs_->makeFolders(dir)) {
    report("preference store folder could not be created: " + dir.string() + ": " + errnoText(e));
    failLogged_ = true;
  } else {
    // A writer killed before its rename leaves this behind; the real file is intact.
    fs_->remove(withSuffix(file_, ".tmp"));
    std::error_code ec;
    const bool hasPrev = fs::exists(prev, ec);
    if (load(file_, "preference store", hasPrev ? "; reading the previous save" : "")) {
      // The next save moves the current file onto .prev: a damaged one goes aside first.
      if (hasPrev) load(prev, "previous preference store", "", /*checkOnly=*/true);
    } else if (!blocked) {
      load(prev, "previous preference store", "");
    }
  }

  Map shadow = loaded;
  table_.reserve(loaded.size());
  for (auto& [k, v] : loaded) table_.emplace(k, Entry{std::move(v)});
  writer_ = std::make_unique<Writer>(file_, *fs_, std::move(shadow), blocked);
}

void Prefs::changed(Table::value_type& kv) {
  if (!writer_ || kv.second.queued) return;
  if (!pending()) dirtySince_ = lastTick_;  // NaN before the first tick: stamped by that tick
  kv.second.queued = true;
  changed_.push_back(&kv);
}

// Components write the same value frame after frame; only a change is worth a disk write.
template <class T, class K>
void Prefs::put(const K& key, T v) {
  auto it = table_.find(key);
  if (it == table_.end()) {
    Entry e{Value(std::in_place_type<T>, std::move(v))};
    if (spare_.empty()) {
      it = table_.emplace(std::string(nameOf(key)), std::move(e)).first;
    } else {
      Table::node_type node = std::move(spare_.back());
      spare_.pop_back();
      node.key().assign(nameOf(key));
      node.mapped() = std::move(e);
      it = table_.insert(std::move(node)).position;
    }
  } else if (T* cur = std::get_if<T>(&it->second.value)) {
    if constexpr (std::is_same_v<T, float>) {
      if (sameFloat(*cur, v)) return;
    } else {
      if (*cur == v) return;
    }
    *cur = std::move(v);
  } else {
    it->second.value.template emplace<T>(std::move(v));
  }
  changed(*it);
}

template void Prefs::put<int32_t>(const std::string_view&, int32_t);
template void Prefs::put<float>(const std::string_view&, float);
template void Prefs::put<std::string>(const std::string_view&, std::string);
template void Prefs::put<int32_t>(const HashedKey&, int32_t);
template void Prefs::put<float>(const HashedKey&, float);
template void Prefs::put<std::string>(const HashedKey&, std::string);

void Prefs::handOver() {
  Writer::Delta& d = writer_->next();
  for (auto* kv : changed_) {
    d.add(kv->first, kv->second.value);
    kv->second.queued = false;
  }
  changed_.clear();
  retry_ = false;
  handedOver_ = writer_->submit(spare_);
}

void Prefs::collect() {
  if (!writer_) return;
  const uint64_t done = writer_->finished();
  if (done == collected_) return;
  collected_ = done;
  std::string err = writer_->lastError();
  if (err.empty()) {
    saveError_.clear();
    failLogged_ = false;
    return;
  }
  // The writer keeps the changes; asking it again rewrites them.
  retry_ = true;
  retryAfter_ = std::isnan(lastTick_) ? -std::numeric_limits<double>::infinity() : lastTick_ + 1.0;
  if (!failLogged_ && log_) log_("preference store could not be saved to " + file_.string() + ": " + err);
  failLogged_ = true;
  saveError_ = std::move(err);
}

bool Prefs::dirty() const { return pending() || collected_ < handedOver_; }

void Prefs::waitForWriter() {
  if (!writer_) return;
  writer_->waitFor(handedOver_);
  collect();
}

bool Prefs::save() {
  if (!writer_) return true;
  collect();
  if (pending()) handOver();
  waitForWriter();
  return saveError_.empty();
}

void Prefs::persistSoon() {
  if (!writer_) return;
  collect();
  if (pending()) handOver();
}

void Prefs::tick(double nowSeconds) {
  lastTick_ = nowSeconds;
  collect();
  if (!pending()) return;
  if (std::isnan(dirtySince_)) {  // written before the first tick
    dirtySince_ = nowSeconds;
    return;
  }
  if (nowSeconds - dirtySince_ < 1.0 || nowSeconds < retryAfter_) return;
  if (collected_ < handedOver_) return;  // one write at a time; the next tick hands over
  handOver();
}

std::string Prefs::serialize(const Map& m) {
  std::string out;
  out.reserve(64 + m.size() * 48);
  out += "{\"version\":2,\"entries\":{";
  // In key order: the same store always gives the same file, and the reader (a tree
  // keyed by text) builds about twice as fast from sorted keys.
  std::vector<const Map::value_type*> order;
  order.reserve(m.size());
  for (const auto& kv : m) order.push_back(&kv);
  std::sort(order.begin(), order.end(), [](auto* a, auto* b) { return a->first < b->first; });
  bool first = true;
  char buf[16];
  for (const auto* kv : order) {
    const auto& [key, value] = *kv;
    out += first ? "\n" : ",\n";
    first = false;
    appendJsonString(out, key);
    if (const int32_t* i = std::get_if<int32_t>(&value)) {
      out += ":{\"type\":\"int\",\"value\":";
      out.append(buf, static_cast<size_t>(std::to_chars(buf, buf + sizeof buf, *i).ptr - buf));
    } else if (const float* f = std::get_if<float>(&value)) {
      out += ":{\"type\":\"float\",\"value\":";
      appendFloat(out, *f);
    } else {
      out += ":{\"type\":\"text\",\"value\":";
      appendJsonString(out, std::get<std::string>(value));
    }
    out += '}';
  }
  out += "\n}";
  const uint32_t sum = crc32(out);
  static constexpr char kHex[] = "0123456789abcdef";
  out += kTrailerHead;
  for (int shift = 28; shift >= 0; shift -= 4) out += kHex[(sum >> shift) & 15];
  out += kTrailerTail;
  return out;
}

std::optional<Prefs::Map> Prefs::parse(std::string_view text, std::string* error) {
  auto fail = [&](const char* why) -> std::optional<Map> {
    if (error) *error = why;
    return std::nullopt;
  };
  // A file with the checksum trailer is version 2 and must match it; one without is a
  // version 1 file from before checksums.
  int wantVersion = 1;
  if (text.size() >= kTrailerSize) {
    const std::string_view trailer = text.substr(text.size() - kTrailerSize);
    uint32_t stored;
    if (trailer.starts_with(kTrailerHead) && trailer.ends_with(kTrailerTail) &&
        readHex8(trailer.substr(kTrailerHead.size(), 8), stored)) {
      if (crc32(text.substr(0, text.size() - kTrailerSize)) != stored) return fail("checksum mismatch");
      wantVersion = 2;
    }
  }
  try {
    json root = json::parse(text.begin(), text.end(), nullptr, /*allow_exceptions=*/false);
    if (root.is_discarded()) return fail("not valid JSON");
    if (!root.is_object()) return fail("not a JSON object");
    auto version = root.find("version");
    if (version == root.end() || !version->is_number_integer() || *version != wantVersion)
      return fail(wantVersion == 2 ? "no version 2" : "no version 1");
    auto entries = root.find("entries");
    if (entries == root.end() || !entries->is_object()) return fail("no entries object");

    Map out;
    out.reserve(entries->size());
    for (auto it = entries->begin(); it != entries->end(); ++it) {
      const json& e = it.value();
      if (!e.is_object()) return fail("an entry is not an object");
      auto type = e.find("type");
      auto value = e.find("value");
      if (type == e.end() || !type->is_string() || value == e.end())
        return fail("an entry lacks type or value");
      const std::string& t = type->get_ref<const std::string&>();
      if (t == "int") {
        if (value->is_number_unsigned()) {
          uint64_t u = value->get<uint64_t>();
          if (u > static_cast<uint64_t>(INT32_MAX)) return fail("an int is out of range");
          out.emplace(it.key(), Value(std::in_place_type<int32_t>, static_cast<int32_t>(u)));
        } else if (value->is_number_integer()) {
          int64_t s = value->get<int64_t>();
          if (s < INT32_MIN || s > INT32_MAX) return fail("an int is out of range");
          out.emplace(it.key(), Value(std::in_place_type<int32_t>, static_cast<int32_t>(s)));
        } else {
          return fail("an int entry holds no integer");
        }
      } else if (t == "float") {
        float f;
        if (value->is_number()) {
          double d = value->get<double>();
          if (!(std::fabs(d) <= FLT_MAX)) return fail("a float is out of range");
          f = static_cast<float>(d);
        } else if (value->is_string()) {
          const std::string& s = value->get_ref<const std::string&>();
          if (s == "nan")
            f = std::numeric_limits<float>::quiet_NaN();
          else if (s == "inf")
            f = std::numeric_limits<float>::infinity();
          else if (s == "-inf")
            f = -std::numeric_limits<float>::infinity();
          else
            return fail("a float entry holds no number");
        } else {
          return fail("a float entry holds no number");
        }
        out.emplace(it.key(), Value(std::in_place_type<float>, f));
      } else if (t == "text") {
        if (!value->is_string()) return fail("a text entry holds no string");
        out.emplace(it.key(), Value(std::in_place_type<std::string>, value->get<std::string>()));
      } else {
        return fail("an entry has an unknown type");
      }
    }
    return out;
  } catch (const std::exception&) {
    return fail("unreadable");
  }
}

}  // namespace tz
