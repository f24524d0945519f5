#include "engine/prefs.h"

#include <fcntl.h>
#include <unistd.h>

#include <bit>
#include <cerrno>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <nlohmann/json.hpp>

namespace tz {

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

const std::string kEmptyText;

std::string errnoText(int e) { return std::strerror(e); }

fs::path folderOf(const fs::path& file) {
  fs::path dir = file.parent_path();
  return dir.empty() ? fs::path(".") : dir;
}

fs::path tempOf(const fs::path& file) {
  fs::path tmp = file;
  tmp += ".tmp";
  return tmp;
}

// Makes a rename or a new directory entry durable.
int syncFolder(const fs::path& dir) {
  int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return errno;
  int rc = ::fsync(fd) == 0 ? 0 : errno;
  ::close(fd);
  // Some file systems cannot sync a directory; the rename is then as durable as it gets.
  return rc == EINVAL ? 0 : rc;
}

// Empty string on success, else what went wrong.
std::string writeAtomically(const fs::path& file, const std::string& text) {
  const fs::path tmp = tempOf(file);
  int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0 && errno == ENOENT) {
    // The folder went away while running: make it again.
    std::error_code ec;
    fs::create_directories(folderOf(file), ec);
    fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  }
  if (fd < 0) return "cannot create " + tmp.string() + ": " + errnoText(errno);

  auto fail = [&](const char* what, int e) {
    if (fd >= 0) ::close(fd);
    ::unlink(tmp.c_str());
    return std::string(what) + " " + tmp.string() + ": " + errnoText(e);
  };
  const char* p = text.data();
  size_t left = text.size();
  while (left > 0) {
    ssize_t n = ::write(fd, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail("cannot write", errno);
    }
    p += n;
    left -= static_cast<size_t>(n);
  }
  if (::fsync(fd) != 0) return fail("cannot sync", errno);
  int rc = ::close(fd);
  fd = -1;
  if (rc != 0) return fail("cannot close", errno);
  if (::rename(tmp.c_str(), file.c_str()) != 0) return fail("cannot rename", errno);
  if (int e = syncFolder(folderOf(file)))
    return "cannot sync folder of " + file.string() + ": " + errnoText(e);
  return {};
}

// Moves `from` to `to` unless `to` exists. 0, EEXIST or another errno.
int renameNoReplace(const fs::path& from, const fs::path& to) {
#ifdef RENAME_NOREPLACE
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) return errno;
#endif
  if (::link(from.c_str(), to.c_str()) == 0) return ::unlink(from.c_str()) == 0 ? 0 : errno;
  if (errno == EEXIST) return EEXIST;
  // No hard links here: check, then rename (the folder is ours, so the race is moot).
  std::error_code ec;
  if (fs::exists(to, ec)) return EEXIST;
  return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

bool sameFloat(float a, float b) { return std::bit_cast<uint32_t>(a) == std::bit_cast<uint32_t>(b); }

}  // namespace

Prefs::Prefs() = default;

Prefs::Prefs(fs::path file, Log log) : file_(std::move(file)), log_(std::move(log)) {
  if (!file_.empty()) open();
}

Prefs::~Prefs() {
  if (dirty_) persist();
}

void Prefs::open() {
  auto report = [&](const std::string& line) {
    if (log_) log_(line);
  };
  const fs::path dir = folderOf(file_);
  std::error_code ec;
  fs::create_directories(dir, ec);
  if (ec) {
    report("preference store folder could not be created: " + dir.string() + ": " + ec.message());
    failLogged_ = true;
    return;
  }
  // A writer killed before its rename leaves this behind; the real file is intact.
  ::unlink(tempOf(file_).c_str());

  std::string why;
  int fd = ::open(file_.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT) return;  // first start
    why = "unreadable: " + errnoText(errno);
  } else {
    std::string text;
    char buf[16384];
    for (;;) {
      ssize_t n = ::read(fd, buf, sizeof buf);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        why = "unreadable: " + errnoText(errno);
        break;
      }
      if (n == 0) break;
      text.append(buf, static_cast<size_t>(n));
    }
    ::close(fd);
    if (why.empty()) {
      if (auto m = parse(text, &why)) {
        map_ = std::move(*m);
        return;
      }
    }
  }

  // Damaged: keep it aside under a fresh name and start empty.
  const std::string stamp = std::to_string(static_cast<long long>(std::time(nullptr)));
  int err = EEXIST;
  fs::path aside;
  for (int n = 0; n < 10000 && err == EEXIST; ++n) {
    aside = file_;
    aside += ".damaged-" + stamp + "-" + std::to_string(n);
    err = renameNoReplace(file_, aside);
  }
  if (err == 0) {
    syncFolder(dir);
    report("preference store damaged (" + why + "): kept aside as " + aside.filename().string());
  } else {
    blocked_ = true;
    failLogged_ = true;
    report("preference store damaged (" + why + ") and could not be kept aside (" + errnoText(err) +
           "): changes will not be saved");
  }
}

int32_t Prefs::getInt(std::string_view key) const {
  auto it = map_.find(key);
  if (it == map_.end()) return 0;
  const int32_t* v = std::get_if<int32_t>(&it->second);
  return v ? *v : 0;
}

float Prefs::getFloat(std::string_view key) const {
  auto it = map_.find(key);
  if (it == map_.end()) return 0.0f;
  const float* v = std::get_if<float>(&it->second);
  return v ? *v : 0.0f;
}

const std::string& Prefs::getString(std::string_view key) const {
  auto it = map_.find(key);
  if (it == map_.end()) return kEmptyText;
  const std::string* v = std::get_if<std::string>(&it->second);
  return v ? *v : kEmptyText;
}

bool Prefs::hasKey(std::string_view key) const { return map_.find(key) != map_.end(); }

// Components write the same value frame after frame; only a change is worth a disk write.
void Prefs::setInt(std::string_view key, int32_t v) {
  auto it = map_.find(key);
  if (it == map_.end()) {
    map_.emplace(std::string(key), Value(std::in_place_type<int32_t>, v));
  } else if (int32_t* cur = std::get_if<int32_t>(&it->second)) {
    if (*cur == v) return;
    *cur = v;
  } else {
    it->second.emplace<int32_t>(v);
  }
  markDirty();
}

void Prefs::setFloat(std::string_view key, float v) {
  auto it = map_.find(key);
  if (it == map_.end()) {
    map_.emplace(std::string(key), Value(std::in_place_type<float>, v));
  } else if (float* cur = std::get_if<float>(&it->second)) {
    if (sameFloat(*cur, v)) return;
    *cur = v;
  } else {
    it->second.emplace<float>(v);
  }
  markDirty();
}

void Prefs::setString(std::string_view key, std::string v) {
  auto it = map_.find(key);
  if (it == map_.end()) {
    map_.emplace(std::string(key), Value(std::in_place_type<std::string>, std::move(v)));
  } else if (std::string* cur = std::get_if<std::string>(&it->second)) {
    if (*cur == v) return;
    *cur = std::move(v);
  } else {
    it->second.emplace<std::string>(std::move(v));
  }
  markDirty();
}

bool Prefs::save() { return persist(); }

void Prefs::tick(double nowSeconds) {
  lastTick_ = nowSeconds;
  if (!dirty_) return;
  if (std::isnan(dirtySince_)) {  // written before the first tick
    dirtySince_ = nowSeconds;
    return;
  }
  if (nowSeconds - dirtySince_ < 1.0 || nowSeconds < retryAfter_) return;
  persist();
}

bool Prefs::persist() {
  if (file_.empty()) {
    dirty_ = false;
    return true;
  }
  std::string err =
      blocked_ ? std::string("a damaged file is in the way") : writeAtomically(file_, serialize(map_));
  if (err.empty()) {
    dirty_ = false;
    failLogged_ = false;
    retryAfter_ = -std::numeric_limits<double>::infinity();
    return true;
  }
  if (!failLogged_ && log_) log_("preference store could not be saved to " + file_.string() + ": " + err);
  failLogged_ = true;
  markDirty();
  retryAfter_ = std::isnan(lastTick_) ? -std::numeric_limits<double>::infinity() : lastTick_ + 1.0;
  return false;
}

std::string Prefs::serialize(const Map& m) {
  json entries = json::object();
  for (const auto& [key, value] : m) {
    json e = json::object();
    if (const int32_t* i = std::get_if<int32_t>(&value)) {
      e["type"] = "int";
      e["value"] = *i;
    } else if (const float* f = std::get_if<float>(&value)) {
      e["type"] = "float";
      // Every float is exactly a double, and doubles are written shortest-round-trip.
      if (std::isfinite(*f))
        e["value"] = static_cast<double>(*f);
      else
        e["value"] = std::isnan(*f) ? "nan" : (*f > 0 ? "inf" : "-inf");
    } else {
      e["type"] = "text";
      e["value"] = std::get<std::string>(value);
    }
    entries[key] = std::move(e);
  }
  json root = json::object();
  root["version"] = 1;
  root["entries"] = std::move(entries);
  return root.dump(1, '\t', false, json::error_handler_t::replace) + "\n";
}

std::optional<Prefs::Map> Prefs::parse(std::string_view text, std::string* error) {
  auto fail = [&](const char* why) -> std::optional<Map> {
    if (error) *error = why;
    return std::nullopt;
  };
  try {
    json root = json::parse(text.begin(), text.end(), nullptr, /*allow_exceptions=*/false);
    if (root.is_discarded()) return fail("not valid JSON");
    if (!root.is_object()) return fail("not a JSON object");
    auto version = root.find("version");
    if (version == root.end() || !version->is_number_integer() || *version != 1) return fail("no version 1");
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
