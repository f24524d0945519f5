#pragma once
// A file system for store tests: does the real thing, and records each call as
// "op name" (file names only), can fail a chosen call, and can hold the writer inside
// one until released.
#include <cerrno>
#include <condition_variable>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/store_fs.h"

namespace tz::test {

class RecordingStoreFs : public StoreFs {
 public:
  // Calls are written "create prefs.json.tmp", "rename prefs.json.tmp prefs.json", ...
  std::vector<std::string> calls() {
    std::lock_guard lk(m_);
    return calls_;
  }
  void clear() {
    std::lock_guard lk(m_);
    calls_.clear();
  }
  // The next calls whose record starts with `call` fail with err (0: stop failing).
  void failOn(std::string call, int err = EIO) {
    std::lock_guard lk(m_);
    failCall_ = std::move(call);
    failErr_ = err;
  }
  // Calls whose record starts with `call` wait until release().
  void holdOn(std::string call) {
    std::lock_guard lk(m_);
    holdCall_ = std::move(call);
    held_ = false;
  }
  // Waits until a call is being held.
  void waitHeld() {
    std::unique_lock lk(m_);
    cv_.wait(lk, [&] { return held_; });
  }
  void release() {
    std::lock_guard lk(m_);
    holdCall_.clear();
    cv_.notify_all();
  }

  int readFile(const Path& p, std::string& out) override {
    return gate("read " + name(p), [&] { return real().readFile(p, out); });
  }
  int createFile(const Path& p, int* handle) override {
    return gate("create " + name(p), [&] {
      int e = real().createFile(p, handle);
      if (!e) {
        std::lock_guard lk(m_);
        handles_[*handle] = name(p);
      }
      return e;
    });
  }
  int writeFile(int h, std::string_view data) override {
    return gate("write " + handleName(h), [&] { return real().writeFile(h, data); });
  }
  int syncFile(int h) override {
    return gate("sync " + handleName(h), [&] { return real().syncFile(h); });
  }
  int closeFile(int h) override {
    // A failed close still releases the descriptor, as close(2) does.
    const std::string rec = "close " + handleName(h);
    int e = gate(rec, [&] { return 0; });
    real().closeFile(h);
    return e;
  }
  int rename(const Path& from, const Path& to) override {
    return gate("rename " + name(from) + " " + name(to), [&] { return real().rename(from, to); });
  }
  int renameNoReplace(const Path& from, const Path& to) override {
    return gate("rename-aside " + name(from), [&] { return real().renameNoReplace(from, to); });
  }
  int remove(const Path& p) override {
    return gate("remove " + name(p), [&] { return real().remove(p); });
  }
  int syncFolder(const Path& dir) override {
    return gate("syncdir", [&] { return real().syncFolder(dir); });
  }
  int makeFolders(const Path& dir) override {
    return gate("mkdirs", [&] { return real().makeFolders(dir); });
  }

 private:
  static StoreFs& real() { return StoreFs::posix(); }
  static std::string name(const Path& p) { return p.filename().string(); }
  std::string handleName(int h) {
    std::lock_guard lk(m_);
    return handles_[h];
  }

  template <class F>
  int gate(const std::string& rec, F&& op) {
    {
      std::unique_lock lk(m_);
      calls_.push_back(rec);
      if (!holdCall_.empty() && rec.starts_with(holdCall_)) {
        held_ = true;
        cv_.notify_all();
        cv_.wait(lk, [&] { return holdCall_.empty(); });
      }
      if (!failCall_.empty() && rec.starts_with(failCall_)) return failErr_;
    }
    return op();
  }

  std::mutex m_;
  std::condition_variable cv_;
  std::vector<std::string> calls_;
  std::unordered_map<int, std::string> handles_;
  std::string failCall_, holdCall_;
  int failErr_ = 0;
  bool held_ = false;
};

}  // namespace tz::test
