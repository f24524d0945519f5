/*
 * Reads every stored name and score directly with SQLite or libpq, in no particular order. Both
 * functions clear the output first, return false with a message on failure, and release their
 * handles on either path.
 */
#include "read_back.h"

#include <libpq-fe.h>
#include <sqlite3.h>

namespace tzlb {

bool readSqliteBoard(const std::string& path, std::vector<Entry>& all, std::string& error) {
  sqlite3* db = nullptr;
  all.clear();
  // Without the create flag a missing file is an error, not a new empty board. Write access lets
  // SQLite recover the log a killed server left behind.
  bool ok = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK;
  sqlite3_stmt* st = nullptr;
  if (ok && sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &st, nullptr) == SQLITE_OK &&
      sqlite3_step(st) == SQLITE_ROW) {
    // A sound file gives the single row \"ok\"; otherwise the first problem found becomes the
    // error.
    std::string verdict = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
    if (verdict != "ok") error = "integrity check: " + verdict, ok = false;
  } else if (ok) {
    error = sqlite3_errmsg(db), ok = false;
  }
  sqlite3_finalize(st);
  // Cleared so that the finalize at the end does not free the same statement twice when the second
  // query is skipped.
  st = nullptr;
  if (ok && sqlite3_prepare_v2(db, "SELECT name, score FROM scores", -1, &st, nullptr) == SQLITE_OK) {
    while (sqlite3_step(st) == SQLITE_ROW)
      all.push_back({reinterpret_cast<const char*>(sqlite3_column_text(st, 0)), sqlite3_column_int64(st, 1)});
  } else if (ok) {
    error = sqlite3_errmsg(db), ok = false;
  }
  if (!ok && error.empty()) error = db ? sqlite3_errmsg(db) : "cannot open " + path;
  sqlite3_finalize(st);
  sqlite3_close(db);
  return ok;
}

bool readPostgresBoard(const std::string& conninfo, std::vector<Entry>& all, std::string& error) {
  all.clear();
  PGconn* c = PQconnectdb(conninfo.c_str());
  // A failed connection leaves r null, which PQclear accepts; the message is then read from the
  // connection before it is closed.
  PGresult* r = PQstatus(c) == CONNECTION_OK ? PQexec(c, "SELECT name, score FROM scores") : nullptr;
  bool ok = r && PQresultStatus(r) == PGRES_TUPLES_OK;
  if (ok) {
    for (int i = 0; i < PQntuples(r); ++i)
      all.push_back({PQgetvalue(r, i, 0), std::stoll(PQgetvalue(r, i, 1))});
  } else {
    error = PQerrorMessage(c);
  }
  PQclear(r);
  PQfinish(c);
  return ok;
}

}  // namespace tzlb
