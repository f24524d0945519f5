/*
 * Turns concurrent submissions into batched store writes. submit queues an entry with a promise
 * and blocks on its future; a writer thread takes up to kMaxBatch entries, folds repeated names,
 * writes the rest and answers the batch with one shared reply. mutex_ guards the queue and the
 * closing flag, and is not held while the store works. list reads the store directly, past the
 * queue.
 */
#include "board.h"

#include <unistd.h>

#include <atomic>
#include <unordered_map>

#include "sqlite_store.h"

namespace tzlb {

namespace {

// Bounds one transaction, and with it how long its first submitter waits.
constexpr size_t kMaxBatch = 1024;

std::filesystem::path freshTempDir() {
  static std::atomic<int> counter{0};
  auto dir = std::filesystem::temp_directory_path() /
             ("tz-board-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
  // A leftover folder from an earlier process with the same pid would otherwise bring its old rows
  // along.
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  return dir;
}

}  // namespace

Board::Board() : tempDir_(freshTempDir()) {
  store_ = std::make_unique<SqliteStore>((tempDir_ / "leaderboard.db").string());
  for (int i = 0; i < store_->writers(); ++i) writers_.emplace_back([this] { writerLoop(); });
}

Board::Board(std::unique_ptr<Store> store) : store_(std::move(store)) {
  for (int i = 0; i < store_->writers(); ++i) writers_.emplace_back([this] { writerLoop(); });
}

// The order matters: writers use store_ until they are joined, and the store must let go of its
// database before the folder is removed.
Board::~Board() {
  close();
  store_.reset();
  if (!tempDir_.empty()) {
    std::error_code ec;
    std::filesystem::remove_all(tempDir_, ec);
  }
}

void Board::close() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    closing_ = true;
  }
  wake_.notify_all();
  for (auto& w : writers_)
    if (w.joinable()) w.join();
}

std::string Board::submit(std::string name, int64_t score) {
  auto p = std::make_unique<Pending>();
  p->entry = {cleanName(name), score};
  auto result = p->done.get_future();
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Checked under the same lock as the push, so an entry is either refused here or seen by a
    // writer before it exits.
    if (closing_) throw StoreError("the board is shutting down");
    queue_.push_back(std::move(p));
  }
  wake_.notify_one();
  return *result.get();
}

std::string Board::list() { return formatRows(store_->top(kMaxRows)); }

void Board::writerLoop() {
  for (;;) {
    std::vector<std::unique_ptr<Pending>> batch;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      wake_.wait(lock, [&] { return closing_ || !queue_.empty(); });
      if (queue_.empty()) return;  // closing, and nothing left to commit
      size_t n = std::min(queue_.size(), kMaxBatch);
      batch.assign(std::make_move_iterator(queue_.begin()), std::make_move_iterator(queue_.begin() + n));
      queue_.erase(queue_.begin(), queue_.begin() + n);
    }
    // One row per name: the best of the batch wins, and an improvement counts from the
    // arrival that made it, so it moves to that place.
    std::vector<Entry> rows;
    // The keys view names inside the batch's Pending objects, which stay put until the replies are
    // sent.
    std::unordered_map<std::string_view, size_t> at;
    std::vector<bool> dead;
    // For A 5, B 7, A 9, A 6 the first A is marked dead and the last is skipped, leaving B 7, A 9.
    for (auto& p : batch) {
      auto it = at.find(p->entry.name);
      if (it != at.end()) {
        if (p->entry.score <= rows[it->second].score) continue;
        dead[it->second] = true;
      }
      rows.push_back(p->entry);
      dead.push_back(false);
      at[p->entry.name] = rows.size() - 1;
    }
    std::vector<Entry> live;
    for (size_t i = 0; i < rows.size(); ++i)
      if (!dead[i]) live.push_back(std::move(rows[i]));
    try {
      store_->write(live);
      auto reply = std::make_shared<const std::string>(formatRows(store_->top(kMaxRows)));
      for (auto& p : batch) p->done.set_value(reply);
    } catch (...) {
      auto err = std::current_exception();
      for (auto& p : batch) p->done.set_exception(err);
    }
  }
}

}  // namespace tzlb
