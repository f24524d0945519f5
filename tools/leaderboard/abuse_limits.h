#pragma once
// Abuse limits in front of the board: a request budget per client and a bounded worker pool.
#include <httplib.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

namespace tzlb {

// A token bucket per client address: `rate` requests a second on average, `burst` at once.
class RateLimiter {
 public:
  RateLimiter(double rate, double burst) : rate_(rate), burst_(burst < 1 ? 1 : burst) {}
  bool allow(const std::string& client,
             std::chrono::steady_clock::time_point now = std::chrono::steady_clock::now());

 private:
  struct Bucket {
    double tokens;
    std::chrono::steady_clock::time_point last;
  };
  struct Shard {
    std::mutex mutex;
    std::unordered_map<std::string, Bucket> buckets;
    size_t purgeAt = kShardCap;
  };
  static constexpr size_t kShards = 16;
  // Past this many clients in a shard, the ones whose bucket has refilled are forgotten; the
  // next sweep waits until the shard has doubled, so sweeping stays cheap per request. A shard
  // full of clients that are all busy refuses newcomers rather than grow without end.
  static constexpr size_t kShardCap = 4096;
  static constexpr size_t kShardMax = 65536;
  double rate_, burst_;
  Shard shards_[kShards];
};

// Connections open at once per client address. A client holding a connection open (slowly
// or idly) never spends its request budget, so without this one address could take every
// worker while others wait.
class ConnectionCap {
 public:
  explicit ConnectionCap(size_t perClient) : perClient_(perClient) {}
  // False when the client already has its share open; true takes one, which release() returns.
  bool acquire(const std::string& client);
  void release(const std::string& client);

 private:
  size_t perClient_;
  std::mutex mutex_;
  std::unordered_map<std::string, size_t> open_;
};

// A fixed set of threads with a bounded queue of accepted connections: when it is full the
// accepting thread waits, and new connections wait in the kernel's backlog instead of memory.
class WorkerPool : public httplib::TaskQueue {
 public:
  WorkerPool(size_t threads, size_t queued);
  ~WorkerPool() override;
  void enqueue(std::function<void()> fn) override;
  void shutdown() override;

 private:
  void run();
  size_t cap_;
  std::mutex mutex_;
  std::condition_variable work_, room_;
  std::deque<std::function<void()>> jobs_;
  bool stopping_ = false;
  std::vector<std::thread> threads_;
};

}  // namespace tzlb
