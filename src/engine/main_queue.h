#pragma once
#include <functional>
#include <mutex>
#include <vector>

namespace tz {

// Other threads (HTTP, ad networks) post here; the main thread drains it once a frame.
class MainQueue {
 public:
  void post(std::function<void()> fn) {
    std::lock_guard<std::mutex> lock(mutex_);
    pending_.push_back(std::move(fn));
  }
  // Runs everything posted before this call, in posting order.
  size_t drain() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      running_.swap(pending_);
    }
    size_t n = running_.size();
    for (auto& fn : running_) fn();
    running_.clear();
    return n;
  }

 private:
  std::mutex mutex_;
  std::vector<std::function<void()>> pending_;
  std::vector<std::function<void()>> running_;
};

}  // namespace tz
