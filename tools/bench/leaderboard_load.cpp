// Load and kill figures for the leaderboard service, on 127.0.0.1 only.
//   leaderboard_load [--clients 64] [--requests 40000] [--seconds 20] [--kills 100]
//                    [--engines floor,sqlite,postgres] [--slow-sockets 500]
// For each engine: the real server process under `clients` concurrent players (four
// submissions to one read), then `kills` SIGKILLs at random moments under load, checking
// after each that every acknowledged score is in the board. Last, one address holds
// `slow-sockets` trickling connections open while another address asks for the list: its
// latency shows whether one client can starve the others (goal: p99 under 50 ms).
//
// Baseline: the "floor" row runs the same clients, connections, request parsing, rate
// limit, code check and access log against a route that touches no storage; it is measured
// over real sockets, so nothing of it can be optimised away, and the rows below it show what
// the storage adds on top. The "disk sync" line is the other floor: one thread writing a page
// and syncing it, as every durable commit must, in the folder the SQLite board uses.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "testbed/load.h"
#include "testbed/pg_sandbox.h"
#include "testbed/read_back.h"
#include "testbed/server_process.h"
#include "testbed/slow_crowd.h"

namespace {

struct Engine {
  std::string name;
  std::vector<std::string> args;
  std::function<bool(std::vector<tzlb::Entry>&, std::string&)> readBack;
};

void diskSyncFloor(const std::filesystem::path& dir) {
  std::filesystem::create_directories(dir);
  auto file = dir / "sync-floor";
  int fd = open(file.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
  if (fd < 0) return;
  char page[4096] = {1};
  std::vector<double> ms;
  auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  while (std::chrono::steady_clock::now() < end) {
    auto t0 = std::chrono::steady_clock::now();
    if (pwrite(fd, page, sizeof page, 0) != sizeof page || fdatasync(fd) != 0) break;
    ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
  }
  close(fd);
  std::filesystem::remove(file);
  if (ms.empty()) return;
  double n = double(ms.size());
  std::sort(ms.begin(), ms.end());
  std::printf("disk sync: %.0f page syncs/s on one thread, p50 %.2f ms, p99 %.2f ms\n", n / 2,
              ms[ms.size() / 2], ms[std::min(ms.size() - 1, size_t(n * 0.99))]);
}

bool has(const std::string& list, const std::string& item) {
  return ("," + list + ",").find("," + item + ",") != std::string::npos;
}

}  // namespace

int main(int argc, char** argv) {
  int clients = 64, kills = 100, slowSockets = 500;
  long requests = 40000;
  double seconds = 20;
  std::string engines = "floor,sqlite,postgres";
  for (int i = 1; i + 1 < argc; i += 2) {
    std::string a = argv[i];
    if (a == "--clients")
      clients = std::atoi(argv[i + 1]);
    else if (a == "--requests")
      requests = std::atol(argv[i + 1]);
    else if (a == "--seconds")
      seconds = std::atof(argv[i + 1]);
    else if (a == "--kills")
      kills = std::atoi(argv[i + 1]);
    else if (a == "--slow-sockets")
      slowSockets = std::atoi(argv[i + 1]);
    else if (a == "--engines")
      engines = argv[i + 1];
    else {
      std::fprintf(stderr, "leaderboard_load: unknown flag %s\n", a.c_str());
      return 2;
    }
  }
  auto work = std::filesystem::temp_directory_path() / ("tz-lbload-" + std::to_string(getpid()));
  std::filesystem::create_directories(work);

  std::vector<Engine> list;
  if (has(engines, "floor") || has(engines, "sqlite")) {
    auto db = (work / "sqlite").string();
    list.push_back({"sqlite", {"--data-dir", db}, [db](auto& all, auto& err) {
                      return tzlb::readSqliteBoard(db + "/leaderboard.db", all, err);
                    }});
  }
  if (has(engines, "postgres")) {
    if (auto* pg = tzlb::PgSandbox::shared()) {
      std::string conninfo = pg->createDatabase();
      list.push_back({"postgres", {"--postgres", conninfo}, [conninfo](auto& all, auto& err) {
                        return tzlb::readPostgresBoard(conninfo, all, err);
                      }});
    } else {
      std::printf("postgres: skipped: %s\n", tzlb::PgSandbox::whyNot().c_str());
    }
  }

  int status = 0;
  std::printf("%d clients on 127.0.0.1, up to %ld requests or %.0f s each; %u cores\n", clients, requests,
              seconds, std::thread::hardware_concurrency());
  if (has(engines, "sqlite")) diskSyncFloor(work / "sqlite");
  std::printf("%-9s %9s %9s %11s %9s %9s %9s %9s %5s\n", "engine", "requests", "req/s", "submits/s",
              "sub p50", "sub p99", "read p50", "read p99", "rows");
  for (const auto& e : list) {
    for (bool floor : {true, false}) {
      if (floor && !has(engines, "floor")) continue;
      if (!floor && !has(engines, e.name)) continue;
      std::vector<std::string> args = e.args;
      args.insert(args.end(), {"--port", "0", "--code", "load-code", "--rate", "0", "--max-conns-per-client",
                               "0", "--access-log", (work / (e.name + ".access.log")).string()});
      tzlb::ServerProcess server(TZ_LEADERBOARD_SERVER, args, (work / "server.err").string());
      if (!server.ok()) {
        std::printf("%s: %s\n", e.name.c_str(), server.error().c_str());
        status = 1;
        continue;
      }
      tzlb::LoadOptions lo;
      lo.port = server.port();
      lo.code = "load-code";
      lo.clients = clients;
      lo.requests = requests;
      lo.seconds = seconds;
      lo.floorOnly = floor;
      auto r = tzlb::runLoad(lo);
      std::printf("%-9s %9ld %9.0f %11.0f %9.2f %9.2f %9.2f %9.2f %5zu%s\n", floor ? "floor" : e.name.c_str(),
                  r.submissions + r.reads, r.perSecond(), r.submissionsPerSecond(), r.submitP50Ms,
                  r.submitP99Ms, r.readP50Ms, r.readP99Ms, r.maxRows, r.failures ? "  FAILURES" : "");
      if (r.failures || r.maxRows > size_t(tzlb::kMaxRows)) status = 1;
      if (server.terminate() != 0) {
        std::printf("%s: unclean stop\n", e.name.c_str());
        status = 1;
      }
    }
  }
  for (const auto& e : list) {
    if (!has(engines, e.name) || kills <= 0) continue;
    tzlb::KillOptions ko;
    ko.binary = TZ_LEADERBOARD_SERVER;
    ko.args = e.args;
    ko.logDir = work.string();
    ko.kills = kills;
    ko.clients = clients;
    ko.readBack = e.readBack;
    auto k = tzlb::runKills(ko);
    std::printf("%s: %d kills, %ld submissions acknowledged, %ld lost%s%s\n", e.name.c_str(), k.kills,
                k.acked, k.lost, k.error.empty() ? "" : ": ", k.error.c_str());
    if (!k.error.empty()) status = 1;
  }
  // The player asks faster than a client's request budget would allow, to get many samples:
  // the budget is off, the connection cap at its default.
  if (slowSockets > 0) {
    auto db = (work / "slow").string();
    tzlb::ServerProcess server(
        TZ_LEADERBOARD_SERVER,
        {"--data-dir", db, "--port", "0", "--code", "load-code", "--rate", "0", "--access-log", "off"},
        (work / "server.err").string());
    if (server.ok()) {
      tzlb::SlowCrowdOptions so;
      so.port = server.port();
      so.code = "load-code";
      so.slowSockets = slowSockets;
      auto c = tzlb::runSlowCrowd(so);
      std::printf(
          "slow crowd: %d slow sockets from %s; %s answered %ld of %ld, p50 %.2f ms, p99 %.2f ms, worst %.2f "
          "ms\n",
          c.opened, so.crowdAddress.c_str(), so.playerAddress.c_str(), c.requests, c.requests + c.failures,
          c.p50Ms, c.p99Ms, c.worstMs);
      if (c.failures) status = 1;
      server.terminate();
    } else {
      std::printf("slow crowd: %s\n", server.error().c_str());
      status = 1;
    }
  }
  std::error_code ec;
  if (status == 0)
    std::filesystem::remove_all(work, ec);
  else
    std::printf("logs kept in %s\n", work.c_str());
  return status;
}
