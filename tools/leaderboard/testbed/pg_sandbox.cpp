/*
 * Runs a throwaway PostgreSQL server for this process. shared() starts it once: find the newest
 * installed binaries, make a temporary folder, run initdb, then pg_ctl. createDatabase() then
 * gives callers separate databases on that one server, and the destructor stops it before deleting
 * the folder.
 */
#include "pg_sandbox.h"

#include <libpq-fe.h>
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <mutex>

namespace tzlb {

namespace {

std::string& reason() {
  static std::string r;
  return r;
}

std::string newestBin() {
  std::string best;
  std::error_code ec;
  // With the error code, a missing folder yields an empty loop instead of an exception, and the
  // result stays empty.
  for (const auto& d : std::filesystem::directory_iterator("/usr/lib/postgresql", ec)) {
    auto bin = d.path() / "bin";
    if (std::filesystem::exists(bin / "initdb") && std::filesystem::exists(bin / "pg_ctl") &&
        (best.empty() ||
         std::stoi(d.path().filename()) > std::stoi(std::filesystem::path(best).parent_path().filename())))
      best = bin.string();
  }
  return best;
}

}  // namespace

const std::string& PgSandbox::whyNot() { return reason(); }

PgSandbox* PgSandbox::shared() {
  static std::once_flag once;
  static std::unique_ptr<PgSandbox> box;
  std::call_once(once, [] {
    std::unique_ptr<PgSandbox> b(new PgSandbox);
    // After a failed start box stays null, and later calls return null without trying again.
    if (b->start(reason())) box = std::move(b);
  });
  return box.get();
}

std::string PgSandbox::run(const std::string& cmd) const {
  // Redirections in cmd are still done by the calling shell, as the caller's own user.
  return asPostgres_ ? "runuser -u postgres -- " + cmd : cmd;
}

bool PgSandbox::start(std::string& why) {
  bin_ = newestBin();
  if (bin_.empty()) {
    why = "no PostgreSQL server binaries under /usr/lib/postgresql/*/bin (Debian package postgresql)";
    return false;
  }
  char tmpl[] = "/tmp/tz-pg-XXXXXX";
  if (!mkdtemp(tmpl)) {
    why = "cannot make a temporary folder";
    return false;
  }
  dir_ = tmpl;
  if (geteuid() == 0) {
    passwd* pw = getpwnam("postgres");
    // mkdtemp makes the folder accessible to its owner only, so it must belong to the user that
    // runs initdb and the server.
    if (!pw || chown(dir_.c_str(), pw->pw_uid, pw->pw_gid) != 0) {
      why = "running as root, and there is no \"postgres\" user to run the server as";
      return false;
    }
    asPostgres_ = true;
  }
  std::string init = run(bin_ + "/initdb -D " + dir_ +
                         "/data -A trust -U tz -E UTF8 --no-locale --no-sync >" + dir_ + "/initdb.log 2>&1");
  if (std::system(init.c_str()) != 0) {
    why = "initdb failed (see " + dir_ + "/initdb.log)";
    return false;
  }
  // The port only names the socket file inside the folder, so it cannot clash with another server
  // on 5432. -w waits until the server accepts connections.
  std::string start = run(bin_ + "/pg_ctl -D " + dir_ + "/data -o \"-k " + dir_ +
                          " -p 5432 -c listen_addresses='' -c max_connections=200\" -l " + dir_ +
                          "/server.log -w start >/dev/null 2>&1");
  if (std::system(start.c_str()) != 0) {
    why = "pg_ctl start failed (see " + dir_ + "/server.log)";
    return false;
  }
  started_ = true;
  return true;
}

std::string PgSandbox::createDatabase() {
  std::string base = "host=" + dir_ + " port=5432 user=tz dbname=";
  std::string name = "lb" + std::to_string(::getpid()) + "_" + std::to_string(next_++);
  // The \"postgres\" database, which initdb creates, is only the place to issue CREATE DATABASE
  // from. If connecting fails, the result does not have the OK status and the function returns an
  // empty string.
  PGconn* c = PQconnectdb((base + "postgres").c_str());
  PGresult* r = PQexec(c, ("CREATE DATABASE " + name).c_str());
  bool ok = PQresultStatus(r) == PGRES_COMMAND_OK;
  PQclear(r);
  PQfinish(c);
  return ok ? base + name : "";
}

PgSandbox::~PgSandbox() {
  if (started_) {
    // Fast mode disconnects remaining clients instead of waiting for them to leave.
    std::string stop = run(bin_ + "/pg_ctl -D " + dir_ + "/data -m fast -w stop >/dev/null 2>&1");
    if (std::system(stop.c_str()) != 0) {
    }
  }
  if (!dir_.empty()) {
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
}

}  // namespace tzlb
