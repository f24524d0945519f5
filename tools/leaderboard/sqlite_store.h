#pragma once
// The embedded engine: one SQLite file in WAL mode with synchronous=FULL, so a write that
// returned survives a kill of the process and a loss of power.
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "store.h"

struct sqlite3;
struct sqlite3_stmt;

namespace tzlb {

class SqliteStore : public Store {
 public:
  // Opens (creating when missing) the file and applies the pending schema steps.
  explicit SqliteStore(std::string path);
  ~SqliteStore() override;

  void write(const std::vector<Entry>& batch) override;
  std::vector<Entry> top(int limit) override;
  const char* engine() const override { return "sqlite"; }
  const std::string& path() const { return path_; }

 private:
  struct Conn;
  // Connections are lent to one caller at a time and kept for the next.
  std::unique_ptr<Conn> borrow();
  void giveBack(std::unique_ptr<Conn> c);
  std::unique_ptr<Conn> open();
  void migrate(Conn& c);
  void checkpointLoop();

  std::string path_;
  std::mutex mutex_;
  std::vector<std::unique_ptr<Conn>> idle_;
  bool stopping_ = false;
  std::condition_variable wake_;
  std::thread checkpointer_;
};

}  // namespace tzlb
