#pragma once
// The shared engine: a PostgreSQL database that several service processes may use at once.
// A write returns once the server has committed it (synchronous commit).
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "store.h"

typedef struct pg_conn PGconn;

namespace tzlb {

class PostgresStore : public Store {
 public:
  // conninfo is a libpq connection string; the usual PG* variables fill what it leaves out.
  // maxConnections bounds this process's share of the server's connections.
  explicit PostgresStore(std::string conninfo, int maxConnections = 16);
  ~PostgresStore() override;

  void write(const std::vector<Entry>& batch) override;
  std::vector<Entry> top(int limit) override;
  const char* engine() const override { return "postgres"; }
  int writers() const override { return 4; }

 private:
  struct ConnDeleter {
    void operator()(PGconn* c) const;
  };
  using Conn = std::unique_ptr<PGconn, ConnDeleter>;
  Conn borrow();
  void giveBack(Conn c);
  Conn open();
  void migrate(PGconn* c);

  std::string conninfo_;
  int maxConnections_;
  int open_ = 0;
  std::mutex mutex_;
  std::condition_variable freed_;
  std::vector<Conn> idle_;
};

}  // namespace tzlb
