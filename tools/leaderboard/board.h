#pragma once
// The board the service answers from. Submissions from every request thread are gathered by
// a writer and committed together, so the cost of making a write durable is shared by
// everything that arrived while the previous commit ran; each submitter waits for its own.
// The store says how many writers may commit at once.
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "store.h"

namespace tzlb {

class Board {
 public:
  // A private SQLite board in a fresh temporary folder, removed with the board.
  Board();
  explicit Board(std::unique_ptr<Store> store);
  ~Board();
  Board(const Board&) = delete;
  Board& operator=(const Board&) = delete;

  // Stores the entry (name cleaned, best score kept) and returns the reply text as it stands
  // after the write. Returns only once the write is durable; throws StoreError otherwise.
  std::string submit(std::string name, int64_t score);
  void add(std::string name, int64_t score) { submit(std::move(name), score); }
  // The best kMaxRows rows as reply text.
  std::string list();
  // Refuses new submissions and returns once every queued one is committed.
  void close();

  const char* engine() const { return store_->engine(); }

 private:
  struct Pending {
    Entry entry;
    std::promise<std::shared_ptr<const std::string>> done;
  };
  void writerLoop();

  std::filesystem::path tempDir_;
  std::unique_ptr<Store> store_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::vector<std::unique_ptr<Pending>> queue_;
  bool closing_ = false;
  std::vector<std::thread> writers_;
};

}  // namespace tzlb
