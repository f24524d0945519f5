/*
 * Keeps the scores in PostgreSQL through libpq, behind a bounded pool of connections. The
 * constructor opens one connection and brings the schema up to date on it before pooling it. write
 * and top each borrow a connection, run a parameterised statement and give the connection back,
 * also when the statement fails. mutex_ guards the idle list and open_, which counts idle and
 * borrowed connections alike.
 */
#include "postgres_store.h"

#include <libpq-fe.h>

#include <string_view>

#include "migrations.h"

namespace tzlb {

namespace {

// Arbitrary key: every service process takes it while it migrates, so only one does at a time.
constexpr const char* kMigrationLock = "SELECT pg_advisory_xact_lock(7201542)";

// Frees the result on every way out. libpq takes a null result in these calls: the status reads as
// PGRES_FATAL_ERROR, the state is empty and the clear does nothing.
struct Result {
  PGresult* r;
  explicit Result(PGresult* p) : r(p) {}
  ~Result() { PQclear(r); }
  Result(const Result&) = delete;
  Result& operator=(const Result&) = delete;
  ExecStatusType status() const { return PQresultStatus(r); }
  std::string state() const {
    const char* s = PQresultErrorField(r, PG_DIAG_SQLSTATE);
    return s ? s : "";
  }
};

[[noreturn]] void fail(PGconn* c, const std::string& what) {
  std::string msg = c ? PQerrorMessage(c) : "out of memory";
  while (!msg.empty() && (msg.back() == '\n' || msg.back() == ' ')) msg.pop_back();
  throw StoreError("postgres: " + what + ": " + msg);
}

// PQexec accepts several statements in one string, which the pair of SETs in open() relies on.
void exec(PGconn* c, const std::string& sql) {
  Result r(PQexec(c, sql.c_str()));
  if (r.status() != PGRES_COMMAND_OK && r.status() != PGRES_TUPLES_OK) fail(c, sql.substr(0, 40));
}

// A text[] literal: every element quoted, with '"' and '\' escaped.
std::string arrayLiteral(const std::vector<Entry>& batch) {
  std::string out = "{";
  for (size_t i = 0; i < batch.size(); ++i) {
    if (i) out += ',';
    // Quoting lets commas and braces stand in a name and keeps the name NULL a string. The names
    // a"b and c give {"a\"b","c"}.
    out += '"';
    for (char ch : batch[i].name) {
      if (ch == '"' || ch == '\\') out += '\\';
      out += ch;
    }
    out += '"';
  }
  return out + "}";
}

std::string scoresLiteral(const std::vector<Entry>& batch) {
  std::string out = "{";
  for (size_t i = 0; i < batch.size(); ++i) {
    if (i) out += ',';
    out += std::to_string(batch[i].score);
  }
  return out + "}";
}

}  // namespace

void PostgresStore::ConnDeleter::operator()(PGconn* c) const { PQfinish(c); }

PostgresStore::PostgresStore(std::string conninfo, int maxConnections)
    : conninfo_(std::move(conninfo)), maxConnections_(maxConnections < 2 ? 2 : maxConnections) {
  Conn c = open();
  migrate(c.get());
  std::lock_guard<std::mutex> lock(mutex_);
  // This connection did not come through borrow(), so it is counted here; otherwise the pool could
  // exceed its limit by one.
  ++open_;
  idle_.push_back(std::move(c));
}

PostgresStore::~PostgresStore() = default;

PostgresStore::Conn PostgresStore::open() {
  Conn c(PQconnectdb(conninfo_.c_str()));
  if (!c || PQstatus(c.get()) != CONNECTION_OK) fail(c.get(), "connect");
  // Names are sent as UTF-8 bytes whatever the client's locale, and a commit waits for the disk
  // whatever the server's default.
  exec(c.get(), "SET client_encoding = 'UTF8'; SET synchronous_commit = on");
  return c;
}

void PostgresStore::migrate(PGconn* c) {
  exec(c, "BEGIN");
  try {
    // The lock belongs to the transaction, so COMMIT or ROLLBACK releases it. It is taken before
    // the version is read, so two processes cannot both decide to apply the same step.
    exec(c, kMigrationLock);
    exec(c,
         "CREATE TABLE IF NOT EXISTS schema_migrations (version integer PRIMARY KEY, name text NOT NULL, "
         "applied_at timestamptz NOT NULL DEFAULT now())");
    Result r(PQexec(c, "SELECT coalesce(max(version), 0) FROM schema_migrations"));
    if (r.status() != PGRES_TUPLES_OK) fail(c, "read schema version");
    int have = std::stoi(PQgetvalue(r.r, 0, 0));
    for (const auto& m : postgresMigrations()) {
      // With version 2 stored and steps 1 to 3 built in, only step 3 runs.
      if (m.version <= have) continue;
      exec(c, std::string(m.sql));
      exec(c, "INSERT INTO schema_migrations (version, name) VALUES (" + std::to_string(m.version) + ", '" +
                  std::string(m.name) + "')");
    }
    exec(c, "COMMIT");
  } catch (...) {
    // The outcome is ignored so that the caller gets the error that stopped the migration.
    Result(PQexec(c, "ROLLBACK"));
    throw;
  }
}

PostgresStore::Conn PostgresStore::borrow() {
  std::unique_lock<std::mutex> lock(mutex_);
  freed_.wait(lock, [&] { return !idle_.empty() || open_ < maxConnections_; });
  if (!idle_.empty()) {
    Conn c = std::move(idle_.back());
    idle_.pop_back();
    lock.unlock();
    if (PQstatus(c.get()) != CONNECTION_OK) PQreset(c.get());
    return c;
  }
  // The slot is claimed before unlocking, or two threads could both open the last connection.
  // Connecting then runs without the lock, so others can still return or take idle connections.
  ++open_;
  lock.unlock();
  try {
    return open();
  } catch (...) {
    // A failed connect hands its slot back and wakes a waiter, which may then try for itself.
    std::lock_guard<std::mutex> relock(mutex_);
    --open_;
    freed_.notify_one();
    throw;
  }
}

void PostgresStore::giveBack(Conn c) {
  std::lock_guard<std::mutex> lock(mutex_);
  idle_.push_back(std::move(c));
  freed_.notify_one();
}

// One statement carries the batch, so it commits whole or not at all. Each name may appear once,
// because ON CONFLICT DO UPDATE refuses to touch a row twice in a statement. An equal score leaves
// the row and its place alone; a better one takes a new seq, by which top() orders ties.
void PostgresStore::write(const std::vector<Entry>& batch) {
  if (batch.empty()) return;
  static constexpr const char* kUpsert =
      "INSERT INTO scores AS s (name, score) "
      "SELECT n, v FROM unnest($1::text[], $2::bigint[]) WITH ORDINALITY AS t(n, v, i) ORDER BY i "
      "ON CONFLICT (name) DO UPDATE SET score = EXCLUDED.score, seq = nextval('scores_seq'), "
      "updated_at = now() WHERE EXCLUDED.score > s.score";
  std::string names = arrayLiteral(batch), scores = scoresLiteral(batch);
  const char* params[] = {names.c_str(), scores.c_str()};
  Conn c = borrow();
  // Two processes upserting the same names in different orders can deadlock; the server
  // aborts one of them, which simply runs again.
  for (int attempt = 0;; ++attempt) {
    Result r(PQexecParams(c.get(), kUpsert, 2, nullptr, params, nullptr, nullptr, 0));
    if (r.status() == PGRES_COMMAND_OK) break;
    std::string state = r.state();
    // Deadlock and serialization failures are rolled back by the server, so repeating is harmless;
    // after the first try there are at most three more.
    if (attempt < 3 && (state == "40P01" || state == "40001")) continue;
    // Copied before the connection goes back, since another thread may then overwrite its message.
    std::string msg = PQerrorMessage(c.get());
    giveBack(std::move(c));
    throw StoreError("postgres: upsert: " + msg);
  }
  giveBack(std::move(c));
}

std::vector<Entry> PostgresStore::top(int limit) {
  std::string lim = std::to_string(limit);
  const char* params[] = {lim.c_str()};
  Conn c = borrow();
  Result r(PQexecParams(c.get(), "SELECT name, score FROM scores ORDER BY score DESC, seq LIMIT $1::int", 1,
                        nullptr, params, nullptr, nullptr, 0));
  if (r.status() != PGRES_TUPLES_OK) {
    std::string msg = PQerrorMessage(c.get());
    giveBack(std::move(c));
    throw StoreError("postgres: top: " + msg);
  }
  std::vector<Entry> rows;
  int n = PQntuples(r.r);
  rows.reserve(n);
  for (int i = 0; i < n; ++i)
    rows.push_back(
        {std::string(PQgetvalue(r.r, i, 0), PQgetlength(r.r, i, 0)), std::stoll(PQgetvalue(r.r, i, 1))});
  giveBack(std::move(c));
  return rows;
}

}  // namespace tzlb
