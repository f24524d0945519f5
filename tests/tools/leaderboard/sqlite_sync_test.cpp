// A submission is answered only once its write is on disk: a file system wrapper counts the
// syncs SQLite asks for, and the count must have grown by the time the reply is back.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>

#include "board.h"
#include "sqlite_store.h"

namespace tzlb {
namespace {

std::atomic<int> logSyncs{0};

struct CountingFile {
  sqlite3_file base;
  sqlite3_file* real;
  bool isLog;
};

sqlite3_file* real(sqlite3_file* f) { return reinterpret_cast<CountingFile*>(f)->real; }

int xClose(sqlite3_file* f) {
  int rc = real(f)->pMethods ? real(f)->pMethods->xClose(real(f)) : SQLITE_OK;
  sqlite3_free(real(f));
  return rc;
}
int xRead(sqlite3_file* f, void* p, int n, sqlite3_int64 o) {
  return real(f)->pMethods->xRead(real(f), p, n, o);
}
int xWrite(sqlite3_file* f, const void* p, int n, sqlite3_int64 o) {
  return real(f)->pMethods->xWrite(real(f), p, n, o);
}
int xTruncate(sqlite3_file* f, sqlite3_int64 n) { return real(f)->pMethods->xTruncate(real(f), n); }
int xSync(sqlite3_file* f, int flags) {
  if (reinterpret_cast<CountingFile*>(f)->isLog) ++logSyncs;
  return real(f)->pMethods->xSync(real(f), flags);
}
int xFileSize(sqlite3_file* f, sqlite3_int64* n) { return real(f)->pMethods->xFileSize(real(f), n); }
int xLock(sqlite3_file* f, int l) { return real(f)->pMethods->xLock(real(f), l); }
int xUnlock(sqlite3_file* f, int l) { return real(f)->pMethods->xUnlock(real(f), l); }
int xCheckReservedLock(sqlite3_file* f, int* r) { return real(f)->pMethods->xCheckReservedLock(real(f), r); }
int xFileControl(sqlite3_file* f, int op, void* a) { return real(f)->pMethods->xFileControl(real(f), op, a); }
int xSectorSize(sqlite3_file* f) { return real(f)->pMethods->xSectorSize(real(f)); }
int xDeviceCharacteristics(sqlite3_file* f) { return real(f)->pMethods->xDeviceCharacteristics(real(f)); }
int xShmMap(sqlite3_file* f, int i, int sz, int ext, void volatile** p) {
  return real(f)->pMethods->xShmMap(real(f), i, sz, ext, p);
}
int xShmLock(sqlite3_file* f, int o, int n, int fl) { return real(f)->pMethods->xShmLock(real(f), o, n, fl); }
void xShmBarrier(sqlite3_file* f) { real(f)->pMethods->xShmBarrier(real(f)); }
int xShmUnmap(sqlite3_file* f, int del) { return real(f)->pMethods->xShmUnmap(real(f), del); }
int xFetch(sqlite3_file* f, sqlite3_int64 o, int n, void** p) {
  return real(f)->pMethods->xFetch(real(f), o, n, p);
}
int xUnfetch(sqlite3_file* f, sqlite3_int64 o, void* p) { return real(f)->pMethods->xUnfetch(real(f), o, p); }

const sqlite3_io_methods kMethods = {3,
                                     xClose,
                                     xRead,
                                     xWrite,
                                     xTruncate,
                                     xSync,
                                     xFileSize,
                                     xLock,
                                     xUnlock,
                                     xCheckReservedLock,
                                     xFileControl,
                                     xSectorSize,
                                     xDeviceCharacteristics,
                                     xShmMap,
                                     xShmLock,
                                     xShmBarrier,
                                     xShmUnmap,
                                     xFetch,
                                     xUnfetch};

sqlite3_vfs* underlying = nullptr;
sqlite3_vfs counting;

int xOpen(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* f, int flags, int* outFlags) {
  auto* cf = reinterpret_cast<CountingFile*>(f);
  cf->base.pMethods = nullptr;
  cf->real = static_cast<sqlite3_file*>(sqlite3_malloc(underlying->szOsFile));
  if (!cf->real) return SQLITE_NOMEM;
  cf->isLog = (flags & SQLITE_OPEN_WAL) != 0;
  int rc = underlying->xOpen(underlying, name, cf->real, flags, outFlags);
  if (rc != SQLITE_OK) {
    sqlite3_free(cf->real);
    return rc;
  }
  cf->base.pMethods = &kMethods;
  return SQLITE_OK;
}

// Every connection of the process opens through the counter from here on.
void installCountingFiles() {
  if (underlying) return;
  underlying = sqlite3_vfs_find(nullptr);
  counting = *underlying;
  counting.zName = "tz-counting";
  counting.szOsFile = int(sizeof(CountingFile));
  counting.xOpen = xOpen;
  sqlite3_vfs_register(&counting, 1);
}

TEST(LeaderboardSqlite, ASubmissionIsSyncedToTheLogBeforeItsReply) {
  installCountingFiles();
  auto dir = std::filesystem::temp_directory_path() / ("tz-lb-sync-" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  {
    Board board(std::make_unique<SqliteStore>((dir / "leaderboard.db").string()));
    for (int i = 0; i < 3; ++i) {
      int before = logSyncs;
      EXPECT_EQ(board.submit("ace", 10 + i), "ace|" + std::to_string(10 + i) + "\n");
      EXPECT_GT(logSyncs.load(), before) << "submission " << i << " was answered before its log was synced";
    }
  }
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace tzlb
