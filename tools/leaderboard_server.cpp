// The leaderboard service: a persistent board behind the routes the game calls.
// Prints "listening on PORT" once bound (port 0 picks a free one); SIGTERM or SIGINT stop
// it after the requests in flight are answered and their writes committed.
#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

#include "leaderboard/postgres_store.h"
#include "leaderboard/sqlite_store.h"
#include "leaderboard_service.h"

namespace {

constexpr const char* kHelp = R"(usage: leaderboard_server [FLAGS]

Storage (one of):
  --data-dir DIR        SQLite board in DIR/leaderboard.db, created when missing
                        (default: $XDG_DATA_HOME/target-zero/leaderboard, else
                        ~/.local/share/target-zero/leaderboard)
  --postgres CONNINFO   PostgreSQL board; CONNINFO is a libpq connection string
                        ("host=/run/postgresql dbname=lb"); PG* variables fill in the rest
                        (PGPASSWORD or PGPASSFILE keep a password off the command line)

Network:
  --host ADDR           address to bind (default 127.0.0.1)
  --port N              port to bind; 0 picks a free one (default 0)

Access:
  --code CODE           the private path segment writers must send (/lb/CODE/...)
  --code-file FILE      read the code from FILE instead (keeps it out of the process list)
                        one of --code and --code-file is required

Rules and limits:
  --max-score N         highest score accepted (default 1000000); below 0 is refused too
  --rate R              requests per second per client address (default 10; 0: no limit)
  --burst N             requests a client may send at once (default 20)
  --workers N           threads serving connections (default 128)
  --queue N             accepted connections waiting for a thread (default 1024)
  --read-timeout-ms N   a client silent this long is dropped (default 2000)
  --max-conns-per-client N
                        connections one client address may have open at once; more are
                        answered 429 and closed (default 16; 0: no cap)
  --allow-origin ORIGIN a web page origin that may read the replies ("https://game.example",
                        or "*" for any); repeatable (default: none, same-origin pages only)

Other:
  --access-log FILE     one line per request, without the code ("-": standard error,
                        the default; "off": none)
  --delay-ms N          wait N ms before every answer (playing a slow service)
  --status N            answer every request with status N (playing a broken service)
  --help                this text
)";

// Status 2 marks a bad command line; failures while starting or serving end with 1.
[[noreturn]] void usage(const std::string& why) {
  std::fprintf(stderr, "leaderboard_server: %s (--help lists the flags)\n", why.c_str());
  std::exit(2);
}

long toNumber(const std::string& flag, const char* s, long lo, long hi) {
  char* end = nullptr;
  errno = 0;
  long v = std::strtol(s, &end, 10);
  // The whole text must be a number: \"80x\" stops at the x and is refused, as is an empty string.
  // errno is cleared first because strtol sets it on overflow but does not reset it.
  if (!*s || *end || errno || v < lo || v > hi)
    usage(flag + " wants a number from " + std::to_string(lo) + " to " + std::to_string(hi));
  return v;
}

std::string defaultDataDir() {
  // A variable that is set but empty counts as unset. Without HOME the path starts at the current
  // folder.
  if (const char* x = std::getenv("XDG_DATA_HOME"); x && *x)
    return std::string(x) + "/target-zero/leaderboard";
  const char* home = std::getenv("HOME");
  return std::string(home && *home ? home : ".") + "/.local/share/target-zero/leaderboard";
}

// The HTTP library listens with a tiny backlog; 64 players connecting at once would see
// dropped handshakes and one-second retries. Find our listening socket and widen it.
void widenBacklog(int port) {
  // The library keeps its socket to itself, so the descriptors are searched for a listening one on
  // our port. Closed descriptors, plain files and connected sockets drop out at the first check.
  for (int fd = 0; fd < 1024; ++fd) {
    int listening = 0;
    socklen_t len = sizeof listening;
    if (getsockopt(fd, SOL_SOCKET, SO_ACCEPTCONN, &listening, &len) != 0 || !listening) continue;
    sockaddr_storage addr{};
    socklen_t alen = sizeof addr;
    if (getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &alen) != 0) continue;
    int p = addr.ss_family == AF_INET    ? ntohs(reinterpret_cast<sockaddr_in*>(&addr)->sin_port)
            : addr.ss_family == AF_INET6 ? ntohs(reinterpret_cast<sockaddr_in6*>(&addr)->sin6_port)
                                         : -1;
    // Calling listen() again on a listening socket only changes its backlog; the kernel may cap
    // the value.
    if (p == port) ::listen(fd, 1024);
  }
}

}  // namespace

int main(int argc, char** argv) {
  std::string host = "127.0.0.1", dataDir, postgres, codeFile, accessLog = "-";
  bool havePostgres = false;
  long port = 0, rate = 10, burst = 20, workers = 128, queue = 1024, readTimeoutMs = 2000,
       connsPerClient = 16;
  tzlb::ServiceOptions opt;
  bool haveCode = false;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--help" || a == "-h") {
      std::fputs(kHelp, stdout);
      return 0;
    }
    if (i + 1 >= argc) usage(a.rfind("--", 0) == 0 ? a + " wants a value" : "unknown argument " + a);
    const char* v = argv[++i];
    if (a == "--port")
      port = toNumber(a, v, 0, 65535);
    else if (a == "--host")
      host = v;
    else if (a == "--code")
      opt.code = v, haveCode = true;
    else if (a == "--code-file")
      codeFile = v;
    else if (a == "--data-dir")
      dataDir = v;
    else if (a == "--postgres")
      postgres = v, havePostgres = true;
    else if (a == "--max-score")
      opt.maxScore = toNumber(a, v, 0, 2'000'000'000);
    else if (a == "--rate")
      rate = toNumber(a, v, 0, 1'000'000);
    else if (a == "--burst")
      burst = toNumber(a, v, 1, 1'000'000);
    else if (a == "--workers")
      workers = toNumber(a, v, 1, 4096);
    else if (a == "--queue")
      queue = toNumber(a, v, 1, 1'000'000);
    else if (a == "--read-timeout-ms")
      readTimeoutMs = toNumber(a, v, 1, 600'000);
    else if (a == "--max-conns-per-client")
      connsPerClient = toNumber(a, v, 0, 1'000'000);
    else if (a == "--allow-origin")
      opt.allowOrigins.push_back(v);
    else if (a == "--access-log")
      accessLog = v;
    else if (a == "--delay-ms")
      opt.delayMs = toNumber(a, v, 0, 1'000'000);
    else if (a == "--status")
      opt.status = toNumber(a, v, 100, 599);
    else
      usage("unknown flag " + a);
  }
  if (!codeFile.empty()) {
    std::ifstream in(codeFile);
    if (!in || !std::getline(in, opt.code)) usage("cannot read " + codeFile);
    haveCode = true;
  }
  if (!haveCode || opt.code.empty()) usage("a private code is required (--code or --code-file)");
  if (havePostgres && !dataDir.empty()) usage("--data-dir and --postgres exclude each other");

  // Every thread started below inherits the blocked set; one of them waits for the signals.
  // A shell's background job starts with SIGINT ignored, and an ignored signal is dropped
  // before sigwait could see it.
  signal(SIGTERM, SIG_DFL);
  signal(SIGINT, SIG_DFL);
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGTERM);
  sigaddset(&stopSignals, SIGINT);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
  signal(SIGPIPE, SIG_IGN);

  std::unique_ptr<tzlb::Board> board;
  try {
    if (havePostgres) {
      board = std::make_unique<tzlb::Board>(std::make_unique<tzlb::PostgresStore>(postgres));
    } else {
      if (dataDir.empty()) dataDir = defaultDataDir();
      std::error_code ec;
      std::filesystem::create_directories(dataDir, ec);
      if (ec) {
        std::fprintf(stderr, "leaderboard_server: cannot create %s: %s\n", dataDir.c_str(),
                     ec.message().c_str());
        return 1;
      }
      board = std::make_unique<tzlb::Board>(std::make_unique<tzlb::SqliteStore>(dataDir + "/leaderboard.db"));
    }
  } catch (const tzlb::StoreError& e) {
    std::fprintf(stderr, "leaderboard_server: %s\n", e.what());
    return 1;
  }

  FILE* logFile = nullptr;
  if (accessLog == "-")
    logFile = stderr;
  else if (accessLog != "off" && !(logFile = std::fopen(accessLog.c_str(), "a"))) {
    std::fprintf(stderr, "leaderboard_server: cannot open %s\n", accessLog.c_str());
    return 1;
  }
  if (logFile) opt.log = std::make_shared<tzlb::AccessLog>(logFile, opt.code);
  if (rate > 0) opt.limiter = std::make_shared<tzlb::RateLimiter>(double(rate), double(burst));

  tzlb::GuardedServer server;
  server.setConnectionCap(size_t(connsPerClient), [log = opt.log](const std::string& client) {
    if (log) log->refused(client, 429, tzlb::kTooManyConnectionsBody.size());
  });
  server.new_task_queue = [workers, queue] { return new tzlb::WorkerPool(workers, queue); };
  server.set_read_timeout(readTimeoutMs / 1000, (readTimeoutMs % 1000) * 1000);
  server.set_write_timeout(readTimeoutMs / 1000, (readTimeoutMs % 1000) * 1000);
  server.set_keep_alive_timeout(std::max<long>(1, readTimeoutMs / 1000));
  server.set_keep_alive_max_count(1000);
  server.set_payload_max_length(0);
  // Replies go out in two writes (headers, body); without this each waits for a delayed ACK.
  server.set_tcp_nodelay(true);
  tzlb::mountService(server, *board, opt);

  int bound =
      port == 0 ? server.bind_to_any_port(host) : (server.bind_to_port(host, int(port)) ? int(port) : -1);
  if (bound <= 0) {
    std::fprintf(stderr, "leaderboard_server: cannot bind %s:%ld\n", host.c_str(), port);
    return 1;
  }
  widenBacklog(bound);
  std::thread stopper([&] {
    int sig = 0;
    sigwait(&stopSignals, &sig);
    // stop() does nothing before the server runs, and a signal may come that early.
    while (!server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    server.stop();
  });
  std::printf("listening on %d\n", bound);
  std::fprintf(stderr, "leaderboard_server: %s board, listening on %s:%d\n", board->engine(), host.c_str(),
               bound);
  std::fflush(stdout);
  bool ok = server.listen_after_bind();
  // The pool has answered every accepted request; what they queued is committed here.
  board->close();
  if (opt.log) opt.log->flush();
  if (stopper.joinable()) {
    if (ok)
      stopper.join();
    else
      stopper.detach();
  }
  std::fprintf(stderr, "leaderboard_server: stopped\n");
  return ok ? 0 : 1;
}
