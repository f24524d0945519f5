#include "abuse_limits.h"

#include <algorithm>

namespace tzlb {

bool RateLimiter::allow(const std::string& client, std::chrono::steady_clock::time_point now) {
  Shard& s = shards_[std::hash<std::string>{}(client) % kShards];
  std::lock_guard<std::mutex> lock(s.mutex);
  auto refill = [&](Bucket& b) {
    double dt = std::chrono::duration<double>(now - b.last).count();
    b.tokens = std::min(burst_, b.tokens + dt * rate_);
    b.last = now;
  };
  // A known client skips the sweep, since it cannot grow the map. A bucket refilled to burst_
  // equals a new one, so forgetting it changes no later answer.
  if (s.buckets.size() >= s.purgeAt && !s.buckets.count(client)) {
    for (auto it = s.buckets.begin(); it != s.buckets.end();) {
      refill(it->second);
      it = it->second.tokens >= burst_ ? s.buckets.erase(it) : std::next(it);
    }
    // With 3000 survivors the next sweep comes at 6000 entries; with 1000 it comes at 4096.
    s.purgeAt = std::max(kShardCap, 2 * s.buckets.size());
    if (s.buckets.size() >= kShardMax) return false;
  }
  auto [it, fresh] = s.buckets.try_emplace(client, Bucket{burst_, now});
  if (!fresh) refill(it->second);
  if (it->second.tokens < 1) return false;
  it->second.tokens -= 1;
  return true;
}

bool ConnectionCap::acquire(const std::string& client) {
  std::lock_guard<std::mutex> lock(mutex_);
  size_t& n = open_[client];
  if (n >= perClient_) return false;
  ++n;
  return true;
}

void ConnectionCap::release(const std::string& client) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = open_.find(client);
  if (it == open_.end()) return;
  // Forgetting idle clients keeps the map as small as the set of open connections.
  if (--it->second == 0) open_.erase(it);
}

WorkerPool::WorkerPool(size_t threads, size_t queued) : cap_(std::max<size_t>(queued, 1)) {
  for (size_t i = 0; i < std::max<size_t>(threads, 1); ++i) threads_.emplace_back([this] { run(); });
}

WorkerPool::~WorkerPool() { shutdown(); }

void WorkerPool::enqueue(std::function<void()> fn) {
  std::unique_lock<std::mutex> lock(mutex_);
  room_.wait(lock, [&] { return jobs_.size() < cap_ || stopping_; });
  jobs_.push_back(std::move(fn));
  work_.notify_one();
}

void WorkerPool::shutdown() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (stopping_ && threads_.empty()) return;
    stopping_ = true;
  }
  work_.notify_all();
  room_.notify_all();
  for (auto& t : threads_) t.join();
  threads_.clear();
}

void WorkerPool::run() {
  for (;;) {
    std::function<void()> fn;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      work_.wait(lock, [&] { return !jobs_.empty() || stopping_; });
      // Connections already accepted are still served on the way out.
      if (jobs_.empty()) return;
      fn = std::move(jobs_.front());
      jobs_.pop_front();
      room_.notify_one();
    }
    // Runs outside the lock, so other workers can take jobs meanwhile.
    fn();
  }
}

}  // namespace tzlb
