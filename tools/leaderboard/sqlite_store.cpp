/*
 * Keeps the board in one SQLite file and hands connections from a small pool to the threads that
 * call write() and top(). A caller borrows a connection, runs its prepared statements and gives it
 * back, so no connection serves two threads at once. The constructor brings the schema up to date
 * before it starts the checkpoint thread, which has a connection of its own. mutex_ guards the
 * idle list and the stop flag, not the database work.
 */
#include "sqlite_store.h"

#include <sqlite3.h>

#include <ctime>

#include "migrations.h"

namespace tzlb {

namespace {

constexpr int kLogFramesCap = 16384;  // pages, 64 MB at the default page size

// The text comes from the connection, so this has to run before another call on it replaces the
// error. A null db means SQLite could not even allocate the handle.
[[noreturn]] void fail(sqlite3* db, const std::string& what) {
  throw StoreError("sqlite: " + what + ": " + (db ? sqlite3_errmsg(db) : "out of memory"));
}

void exec(sqlite3* db, const char* sql) {
  char* err = nullptr;
  if (sqlite3_exec(db, sql, nullptr, nullptr, &err) != SQLITE_OK) {
    std::string msg = err ? err : "?";
    sqlite3_free(err);
    throw StoreError(std::string("sqlite: ") + msg);
  }
}

}  // namespace

// Statements start null and are prepared on first use, then live as long as the connection. They
// are finalized before the close, and finalizing a null one does nothing.
struct SqliteStore::Conn {
  sqlite3* db = nullptr;
  sqlite3_stmt* upsert = nullptr;
  sqlite3_stmt* top = nullptr;
  sqlite3_stmt* arrivals = nullptr;
  ~Conn() {
    sqlite3_finalize(arrivals);
    sqlite3_finalize(upsert);
    sqlite3_finalize(top);
    sqlite3_close_v2(db);
  }
};

SqliteStore::SqliteStore(std::string path) : path_(std::move(path)) {
  auto c = open();
  migrate(*c);
  giveBack(std::move(c));
  // Started last: if open() or migrate() throws, there is no thread yet that would need joining.
  checkpointer_ = std::thread([this] { checkpointLoop(); });
}

SqliteStore::~SqliteStore() {
  {
    // Setting the flag under the lock keeps it from slipping in between the loop's check and its
    // wait, where the wake-up would be lost.
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  // The thread uses path_, mutex_ and wake_, so it must end before the members are destroyed.
  checkpointer_.join();
}

// Copying the log back into the database costs a sync of the database file; done inside a
// commit (SQLite's default) it stalls every submission waiting on that commit. Here it runs
// beside the writes, which it never blocks.
void SqliteStore::checkpointLoop() {
  auto c = open();
  std::unique_lock<std::mutex> lock(mutex_);
  // False after 200 ms without a stop, which runs one more checkpoint; true as soon as stopping_
  // is set, which ends the loop.
  while (!wake_.wait_for(lock, std::chrono::milliseconds(200), [&] { return stopping_; })) {
    // Released during the checkpoint, or borrow() and giveBack() would wait for its sync.
    lock.unlock();
    int logFrames = 0, copied = 0;
    sqlite3_wal_checkpoint_v2(c->db, nullptr, SQLITE_CHECKPOINT_PASSIVE, &logFrames, &copied);
    // Readers that never pause could keep the log from starting over; past this size the
    // checkpoint waits for them (and briefly holds writers) so the file cannot grow forever.
    if (logFrames > kLogFramesCap)
      sqlite3_wal_checkpoint_v2(c->db, nullptr, SQLITE_CHECKPOINT_RESTART, nullptr, nullptr);
    lock.lock();
  }
}

std::unique_ptr<SqliteStore::Conn> SqliteStore::open() {
  auto c = std::make_unique<Conn>();
  int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
  if (sqlite3_open_v2(path_.c_str(), &c->db, flags, nullptr) != SQLITE_OK) fail(c->db, "open " + path_);
  // Another process on the same file (a second service, a backup) holds the lock briefly.
  sqlite3_busy_timeout(c->db, 5000);
  // The synchronous and autocheckpoint settings belong to a connection, not to the file, so every
  // new one needs them. With autocheckpoint at 0, only checkpointLoop() empties the log while
  // connections are open.
  exec(c->db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL; PRAGMA wal_autocheckpoint=0;");
  return c;
}

void SqliteStore::migrate(Conn& c) {
  // Takes the write lock before the version is read, so two processes starting on one file cannot
  // both apply the same step.
  exec(c.db, "BEGIN IMMEDIATE");
  try {
    exec(c.db,
         "CREATE TABLE IF NOT EXISTS schema_migrations (version INTEGER PRIMARY KEY, name TEXT NOT NULL, "
         "applied_at INTEGER NOT NULL)");
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(c.db, "SELECT ifnull(max(version), 0) FROM schema_migrations", -1, &st, nullptr))
      fail(c.db, "read schema version");
    sqlite3_step(st);
    // 0 on a new file. With 2 stored, steps 1 and 2 are skipped and 3 onwards run, in list order.
    int have = sqlite3_column_int(st, 0);
    sqlite3_finalize(st);
    for (const auto& m : sqliteMigrations()) {
      if (m.version <= have) continue;
      exec(c.db, std::string(m.sql).c_str());
      // The name goes into the SQL text as it stands, so a step's name must not contain a single
      // quote.
      std::string mark = "INSERT INTO schema_migrations VALUES (" + std::to_string(m.version) + ", '" +
                         std::string(m.name) + "', " + std::to_string(std::time(nullptr)) + ")";
      exec(c.db, mark.c_str());
    }
    exec(c.db, "COMMIT");
  } catch (...) {
    sqlite3_exec(c.db, "ROLLBACK", nullptr, nullptr, nullptr);
    throw;
  }
}

std::unique_ptr<SqliteStore::Conn> SqliteStore::borrow() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!idle_.empty()) {
      auto c = std::move(idle_.back());
      idle_.pop_back();
      return c;
    }
  }
  // Opened outside the lock, as it may wait on the file. The pool thus grows to the largest number
  // of simultaneous callers.
  return open();
}

void SqliteStore::giveBack(std::unique_ptr<Conn> c) {
  std::lock_guard<std::mutex> lock(mutex_);
  idle_.push_back(std::move(c));
}

void SqliteStore::write(const std::vector<Entry>& batch) {
  auto c = borrow();
  if (!c->upsert &&
      sqlite3_prepare_v3(c->db,
                         "INSERT INTO scores (name, score, seq, updated_at) VALUES (?1, ?2, ?3, unixepoch()) "
                         "ON CONFLICT (name) DO UPDATE SET score = excluded.score, seq = excluded.seq, "
                         "updated_at = excluded.updated_at WHERE excluded.score > scores.score",
                         -1, SQLITE_PREPARE_PERSISTENT, &c->upsert, nullptr) != SQLITE_OK)
    fail(c->db, "prepare upsert");
  if (!c->arrivals && sqlite3_prepare_v3(c->db, "UPDATE arrivals SET next = next + ?1 RETURNING next - ?1",
                                         -1, SQLITE_PREPARE_PERSISTENT, &c->arrivals, nullptr) != SQLITE_OK)
    fail(c->db, "prepare arrivals");
  // Outside the try block: if it fails, there is no transaction to roll back.
  exec(c->db, "BEGIN IMMEDIATE");
  try {
    // Arrival numbers for the whole batch at once, in batch order.
    sqlite3_bind_int64(c->arrivals, 1, static_cast<int64_t>(batch.size()));
    if (sqlite3_step(c->arrivals) != SQLITE_ROW) fail(c->db, "take arrival numbers");
    // RETURNING sees the updated row: with next at 10 and a batch of 3, next becomes 13 and 13 - 3
    // gives 10, so the entries get 10, 11 and 12. An entry that does not beat the stored score
    // uses up its number too.
    int64_t seq = sqlite3_column_int64(c->arrivals, 0);
    // The statement is still active after its row, and an active writing statement would make
    // COMMIT fail.
    sqlite3_reset(c->arrivals);
    for (const auto& e : batch) {
      // A statement that has been stepped refuses new bindings until it is reset.
      sqlite3_reset(c->upsert);
      sqlite3_bind_text(c->upsert, 1, e.name.data(), static_cast<int>(e.name.size()), SQLITE_TRANSIENT);
      sqlite3_bind_int64(c->upsert, 2, e.score);
      sqlite3_bind_int64(c->upsert, 3, seq++);
      if (sqlite3_step(c->upsert) != SQLITE_DONE) fail(c->db, "upsert");
    }
    sqlite3_reset(c->upsert);
    exec(c->db, "COMMIT");
  } catch (...) {
    sqlite3_reset(c->upsert);
    sqlite3_reset(c->arrivals);
    sqlite3_exec(c->db, "ROLLBACK", nullptr, nullptr, nullptr);
    giveBack(std::move(c));
    throw;
  }
  giveBack(std::move(c));
}

std::vector<Entry> SqliteStore::top(int limit) {
  auto c = borrow();
  if (!c->top && sqlite3_prepare_v3(c->db, "SELECT name, score FROM scores ORDER BY score DESC, seq LIMIT ?1",
                                    -1, SQLITE_PREPARE_PERSISTENT, &c->top, nullptr) != SQLITE_OK)
    fail(c->db, "prepare top");
  std::vector<Entry> rows;
  sqlite3_bind_int(c->top, 1, limit);
  int rc;
  while ((rc = sqlite3_step(c->top)) == SQLITE_ROW) {
    auto* text = reinterpret_cast<const char*>(sqlite3_column_text(c->top, 0));
    rows.push_back(
        {std::string(text ? text : "", sqlite3_column_bytes(c->top, 0)), sqlite3_column_int64(c->top, 1)});
  }
  // Ends the read transaction; left open, it would hold an old snapshot and keep the log from
  // starting over.
  sqlite3_reset(c->top);
  if (rc != SQLITE_DONE) {
    // Copied before the connection goes back, since the next borrower may overwrite the message.
    std::string msg = sqlite3_errmsg(c->db);
    giveBack(std::move(c));
    throw StoreError("sqlite: top: " + msg);
  }
  giveBack(std::move(c));
  return rows;
}

}  // namespace tzlb
