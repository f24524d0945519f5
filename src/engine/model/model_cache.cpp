#include "engine/model/model_cache.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "engine/model/gltf_loader.h"
#include "platform/std_compat.h"

namespace tz {

namespace {

using Promise = std::promise<std::shared_ptr<const Model>>;

// The files being read or read, and a few reader threads started on demand. The
// threads live for the run; at exit the queue is dropped and they are joined.
class ModelCache {
 public:
  ~ModelCache() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stopping_ = true;
      queue_.clear();
    }
    wake_.notify_all();
    for (auto& t : readers_) t.join();
  }

  // The file's future; `promise` is set when the caller must read the file itself.
  ModelFuture find(const std::string& file, std::unique_ptr<Promise>& promise) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = models_.find(file);
    if (it != models_.end()) return it->second;
    promise = std::make_unique<Promise>();
    ModelFuture f = promise->get_future().share();
    models_.emplace(file, f);
    return f;
  }

  void queue(const std::string& file, std::unique_ptr<Promise> promise) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      queue_.emplace_back(file, std::move(promise));
      if (idle_ < queue_.size() && readers_.size() < maxReaders())
        readers_.emplace_back([this] { readLoop(); });
    }
    wake_.notify_one();
  }

  void read(const std::string& file, Promise& promise) {
    try {
      promise.set_value(std::make_shared<const Model>(loadGltf(file)));
    } catch (...) {
      // Waiters see the error; the next ask reads the file again.
      {
        std::lock_guard<std::mutex> lock(mutex_);
        models_.erase(file);
      }
      promise.set_exception(std::current_exception());
    }
  }

 private:
  static size_t maxReaders() { return std::clamp<size_t>(std::thread::hardware_concurrency(), 1, 4); }

  void readLoop() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      ++idle_;
      wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
      --idle_;
      if (stopping_) return;
      auto job = std::move(queue_.front());
      queue_.pop_front();
      lock.unlock();
      read(job.first, *job.second);
      lock.lock();
    }
  }

  std::mutex mutex_;
  std::condition_variable wake_;
  std::map<std::string, ModelFuture> models_;
  std::deque<std::pair<std::string, std::unique_ptr<Promise>>> queue_;
  std::vector<std::thread> readers_;
  size_t idle_ = 0;
  bool stopping_ = false;
};

ModelCache& cache() {
  static ModelCache c;
  return c;
}

}  // namespace

std::shared_ptr<const Model> cachedModel(const std::string& file) {
  std::unique_ptr<Promise> mine;
  ModelFuture f = cache().find(file, mine);
  if (mine) cache().read(file, *mine);
  return f.get();
}

ModelFuture prefetchModel(const std::string& file) {
  std::unique_ptr<Promise> mine;
  ModelFuture f = cache().find(file, mine);
  if (mine) {
    // With no reader threads the file is read now, as the first ask would.
    if constexpr (kHaveThreads)
      cache().queue(file, std::move(mine));
    else
      cache().read(file, *mine);
  }
  return f;
}

}  // namespace tz
