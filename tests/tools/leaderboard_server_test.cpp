// The real leaderboard_server process on both engines: routes, rules, hostile input,
// restarts, SIGTERM and SIGKILL.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <thread>

#include "support/run_binary.h"
#include "testbed/load.h"
#include "testbed/pg_sandbox.h"
#include "testbed/read_back.h"
#include "testbed/server_process.h"

namespace tzlb {
namespace {

// Letters, digits and a hyphen only, so it goes into a path without escaping. The log test also
// searches for this text.
constexpr const char* kCode = "Qx7vR2mK9pLw4sTz8nBc3dFh6jYg1aUe5oIi0-ZxWqEr";

// A file that can't be opened reads as empty, so it can be used freely in failure messages.
std::string slurp(const std::filesystem::path& p) {
  std::ifstream in(p);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class LeaderboardServer : public ::testing::TestWithParam<std::string> {
 protected:
  void SetUp() override {
    std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    // Names of parameterised tests hold a slash, as in "Name/sqlite", which would otherwise make a
    // nested folder.
    std::replace(name.begin(), name.end(), '/', '_');
    dir_ = std::filesystem::temp_directory_path() / ("tz-lbs-" + std::to_string(::getpid()) + "-" + name);
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    if (GetParam() == "postgres") {
      PgSandbox* pg = PgSandbox::shared();
      // A skip in SetUp also keeps the test body from running.
      if (!pg) GTEST_SKIP() << "no private PostgreSQL server here: " << PgSandbox::whyNot();
      conninfo_ = pg->createDatabase();
      ASSERT_FALSE(conninfo_.empty());
      storage_ = {"--postgres", conninfo_};
    } else {
      storage_ = {"--data-dir", (dir_ / "data").string()};
    }
  }
  void TearDown() override {
    // The process must end before its data and log files are removed.
    server_.reset();
    std::filesystem::remove_all(dir_);
  }

  // Load tests send from one address: no request budget and no connection cap.
  void start(std::vector<std::string> extra = {"--rate", "0", "--max-conns-per-client", "0"}) {
    auto args = storage_;
    args.insert(args.end(), {"--port", "0", "--code", kCode, "--access-log", (dir_ / "access.log").string()});
    args.insert(args.end(), extra.begin(), extra.end());
    server_ = std::make_unique<ServerProcess>(TZ_LEADERBOARD_SERVER, args, (dir_ / "server.err").string());
    ASSERT_TRUE(server_->ok()) << server_->error() << "\n" << slurp(dir_ / "server.err");
  }

  // Status and body of GET /lb/<code><rest>.
  std::pair<int, std::string> get(const std::string& rest, const std::string& code = kCode) {
    httplib::Client cli("127.0.0.1", server_->port());
    cli.set_url_encode(false);  // the target goes out byte for byte, as the game sends it
    auto res = cli.Get(("/lb/" + code + rest).c_str());
    // No HTTP answer at all gives -1, which matches no expected status.
    if (!res) return {-1, ""};
    return {res->status, res->body};
  }

  // Reads the rows straight from the storage, so it works with the server stopped and isn't cut to
  // the rows of one reply.
  bool readBack(std::vector<Entry>& all, std::string& err) {
    return GetParam() == "postgres" ? readPostgresBoard(conninfo_, all, err)
                                    : readSqliteBoard((dir_ / "data" / "leaderboard.db").string(), all, err);
  }

  std::filesystem::path dir_;
  std::string conninfo_;
  std::vector<std::string> storage_;
  std::unique_ptr<ServerProcess> server_;
};

TEST_P(LeaderboardServer, KeepsEachNamesBestAndAnswersTheTopHundred) {
  start();
  EXPECT_EQ(get("/pipe"), std::make_pair(200, std::string()));
  for (const char* s : {"/add-pipe/ace/90", "/add-pipe/bee/20", "/add-pipe/ace/50", "/add-pipe/cat/90"})
    EXPECT_EQ(get(s).first, 200) << s;
  // A lower score changes nothing; a tie goes after the earlier arrival; a better one moves up.
  EXPECT_EQ(get("/add-pipe/bee/95").second, "bee|95\nace|90\ncat|90\n");
  // Sending the same score again must not count as a new arrival or change the place in a tie.
  EXPECT_EQ(get("/add-pipe/cat/90").second, "bee|95\nace|90\ncat|90\n");
  EXPECT_EQ(get("/pipe").second, "bee|95\nace|90\ncat|90\n");

  // With ace, bee and cat this makes 123 names, more than a reply may hold.
  for (int i = 0; i < 120; ++i)
    ASSERT_EQ(get("/add-pipe/p" + std::to_string(i) + "/" + std::to_string(i)).first, 200);
  auto [status, body] = get("/pipe");
  EXPECT_EQ(status, 200);
  EXPECT_EQ(std::count(body.begin(), body.end(), '\n'), kMaxRows);
  // Three rows of nine characters each, line ends included, make 27.
  EXPECT_EQ(body.substr(0, 27), "p119|119\np118|118\np117|117\n");
  // Ties hold among many rows too: bee reached 95 before p95 did, so it stands first.
  EXPECT_NE(body.find("p96|96\nbee|95\np95|95\n"), std::string::npos) << body;
  EXPECT_NE(body.find("ace|90\ncat|90\np90|90\np89|89\n"), std::string::npos);

  // A wrong code gets the same status as an unknown path, so the answer doesn't tell which of the
  // two was wrong.
  EXPECT_EQ(get("/pipe", "not-the-code"), std::make_pair(404, std::string("not found\n")));
  EXPECT_EQ(get("/add-pipe/ace/99", "").first, 404);
  EXPECT_EQ(get("/other").first, 404);
  EXPECT_EQ(get("/add-pipe/ace").first, 404);
}

TEST_P(LeaderboardServer, RefusesOrCleansHostileInput) {
  start();
  struct Case {
    std::string rest;
    int status;
    std::string stored;  // the row the board gains, if any
  };
  // Names are decoded first, then cleaned and cut to 15 characters: "../../etc/passwd" has 16 and
  // loses its last letter. Separators and control characters become "_", and a byte that isn't
  // valid UTF-8 becomes "?". Scores must be plain digits within the limit.
  const std::vector<Case> cases = {
      {"/add-pipe/..%2f..%2fetc%2fpasswd/5", 200, "../../etc/passw|5"},
      {"/add-pipe/../6", 200, "..|6"},
      {"/add-pipe/a%7cb%0ac%0d%0a%7c9/7", 200, "a_b_c___9|7"},
      {"/add-pipe/" + std::string(40, 'x') + "/8", 200, std::string(15, 'x') + "|8"},
      {"/add-pipe/%c3%a9t%c3%a9+%e2%80%a8%00%ff/9", 200, "\xc3\xa9t\xc3\xa9 __?|9"},
      {"/add-pipe/" + std::string(10000, 'y') + "/1", 414, ""},
      {"/add-pipe/neg/-5", 400, ""},
      {"/add-pipe/big/1000001", 400, ""},
      {"/add-pipe/huge/99999999999999999999999999", 400, ""},
      {"/add-pipe/nan/12abc", 400, ""},
      {"/add-pipe/plus/+5", 400, ""},
      {"/add-pipe//5", 400, ""},
      {"/add-pipe/%7c%7c/5", 200, "__|5"},
  };
  // A multiset, so a row stored twice would show up as a difference.
  std::multiset<std::string> expected;
  for (const auto& c : cases) {
    auto [status, body] = get(c.rest);
    EXPECT_EQ(status, c.status) << c.rest.substr(0, 60);
    if (c.status != 200) {
      // A refusal is one line of reason, which the game shows as a single row.
      EXPECT_EQ(std::count(body.begin(), body.end(), '\n'), 1) << body;
      // Without a bar character the reason can't be taken for a name and a score.
      EXPECT_EQ(body.find('|'), std::string::npos);
    } else {
      expected.insert(c.stored);
    }
  }
  std::string list = get("/pipe").second;
  std::multiset<std::string> rows;
  // Takes one row per line end; text after the last line end would not be counted.
  for (size_t at = 0, lf; (lf = list.find('\n', at)) != list.npos; at = lf + 1)
    rows.insert(list.substr(at, lf - at));
  EXPECT_EQ(rows, expected);
  // The code without its first character must fail: a partial match is not enough.
  EXPECT_EQ(get("/add-pipe/x/5", std::string(kCode).substr(1)).first, 404);

  // The server is stopped before its log is read, so that all lines have been written.
  server_->terminate();
  std::string log = slurp(dir_ / "access.log");
  EXPECT_NE(log.find("GET /lb/*/add-pipe/neg/-5 400"), std::string::npos) << log;
  EXPECT_EQ(log.find(kCode), std::string::npos);
  // The shortened code from the refused request must be masked as well, not just the right one.
  EXPECT_EQ(log.find(std::string(kCode).substr(1)), std::string::npos);
  // One line per request: 13 cases, the list and the wrong code make 15, so refused requests are
  // logged too.
  EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), std::ptrdiff_t(cases.size() + 2)) << log;
}

// SIGTERM under load: the answered writes are all kept and the service exits cleanly; the
// next start on the same storage serves them.
TEST_P(LeaderboardServer, StopsCleanlyOnSigtermKeepingEveryAnsweredWrite) {
  start();
  std::atomic<bool> stop{false};
  std::atomic<long> answered{0};
  LoadResult got;
  std::thread load([&] {
    LoadOptions lo;
    lo.port = server_->port();
    lo.code = kCode;
    lo.clients = 16;
    // Far more than can be sent, so the load lasts until it is stopped.
    lo.requests = 1L << 40;
    lo.readEvery = 0;
    lo.answered = &answered;
    got = runLoad(lo, &stop);
  });
  // Waits up to 10 s for 200 answers, so the signal arrives while writes are in full flow.
  for (int i = 0; i < 1000 && answered < 200; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  // The stop flag is set only after the server has ended; setting it earlier would take the load
  // away from the shutdown being tested.
  EXPECT_EQ(server_->terminate(), 0) << slurp(dir_ / "server.err");
  stop = true;
  // The thread fills in the result, so it must be joined before the result is read.
  load.join();
  ASSERT_GT(got.submissions, 0);

  std::vector<Entry> all;
  std::string err;
  ASSERT_TRUE(readBack(all, err)) << err;
  std::map<std::string, int64_t> stored;
  for (auto& e : all) stored[e.name] = e.score;
  long lost = 0;
  // A higher stored score is no loss, as the board keeps the best: 70 answered and 90 stored is
  // fine, 60 stored is not. The count comes first because indexing a missing name would insert it
  // and spoil the size used below.
  for (auto& e : got.acked) lost += stored.count(e.name) == 0 || stored[e.name] < e.score;
  EXPECT_EQ(lost, 0);

  start();
  auto [status, body] = get("/pipe");
  EXPECT_EQ(status, 200);
  EXPECT_EQ(std::count(body.begin(), body.end(), '\n'), std::min<std::ptrdiff_t>(kMaxRows, stored.size()));
}

// The long run (100 kills) is in leaderboard_load; ten here.
TEST_P(LeaderboardServer, LosesNoAnsweredWriteOverTenKills) {
  KillOptions ko;
  ko.binary = TZ_LEADERBOARD_SERVER;
  ko.args = storage_;
  ko.logDir = dir_.string();
  ko.kills = 10;
  ko.seed = 15;
  // Lets the kill run check the storage with the same reader, whichever engine is in use.
  ko.readBack = [this](std::vector<Entry>& all, std::string& err) { return readBack(all, err); };
  KillResult r = runKills(ko);
  EXPECT_EQ(r.error, "") << slurp(dir_ / "server.err");
  EXPECT_EQ(r.kills, 10);
  // Without any answered write, finding none lost would prove nothing.
  EXPECT_GT(r.acked, 0);
  EXPECT_EQ(r.lost, 0);
}

// Raw bytes in, everything the server sent until it closed (or 3 s of silence) out; from
// `from`, another loopback address, when given.
std::string exchange(int port, const std::string& bytes, const char* from = nullptr);

// However the request line is broken, the code is masked before any cut and control bytes
// are escaped.
TEST_P(LeaderboardServer, KeepsTheCodeOutOfTheLogWhateverTheRequest) {
  start();
  const std::string code = kCode;
  const std::vector<std::string> lines = {
      "GET/lb/" + code + "/pipe HTTP/1.1",
      "GET /lb/" + code + "/add-pipe/" + std::string(300, 'a') + "/5 HTTP/1.1",
      "GET /x/" + std::string(240, 'b') + code + " HTTP/1.1",
      "G\x01\x1bT /lb/" + code + "/pipe HTTP/1.1",
      std::string(250, 'M') + code + " /lb/x/pipe HTTP/1.1",
      "GET /lb/x/pipe?c=" + code + " HTTP/1.1",
  };
  for (const auto& line : lines)
    EXPECT_NE(exchange(server_->port(), line + "\r\nHost: t\r\nConnection: close\r\n\r\n"), "") << line;
  server_->terminate();
  std::string log = slurp(dir_ / "access.log");
  EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), std::ptrdiff_t(lines.size())) << log;
  for (size_t cut = 0; cut + 8 <= code.size(); cut += 4)
    EXPECT_EQ(log.find(code.substr(cut, 8)), std::string::npos) << "part of the code at " << cut << ":\n"
                                                                << log;
  EXPECT_EQ(log.find_first_of("\x01\x1b"), std::string::npos);
  EXPECT_NE(log.find("G\\x01\\x1bT /lb/*/pipe 400"), std::string::npos) << log;
}

// Ten requests in one write: ten replies, in order, and every submission stored.
TEST_P(LeaderboardServer, AnswersPipelinedRequestsInOrder) {
  start();
  std::string burst;
  for (int i = 0; i < 10; ++i)
    burst += "GET /lb/" + std::string(kCode) + "/add-pipe/p" + std::to_string(i) + "/" + std::to_string(i) +
             " HTTP/1.1\r\nHost: t\r\n" + (i == 9 ? "Connection: close\r\n" : "") + "\r\n";
  std::string replies = exchange(server_->port(), burst);
  size_t at = 0;
  for (int i = 0; i < 10; ++i) {
    at = replies.find("HTTP/1.1 200", at);
    ASSERT_NE(at, std::string::npos) << "reply " << i << " missing:\n" << replies;
    size_t next = replies.find("HTTP/1.1 ", at + 1);
    // Each reply is the list after its own submission, so reply i tops out at p i.
    EXPECT_EQ(replies.substr(replies.find("\r\n\r\n", at) + 4, 2 + (i > 9)), "p" + std::to_string(i))
        << replies.substr(at, next - at);
    at = next == std::string::npos ? replies.size() : next;
  }
  auto [status, body] = get("/pipe");
  EXPECT_EQ(std::count(body.begin(), body.end(), '\n'), 10) << body;
}

TEST_P(LeaderboardServer, AnswersOversizedHeadsWithTheirOwnStatus) {
  start();
  auto status = [&](const std::string& head) {
    std::string r = exchange(server_->port(), head + "Connection: close\r\n\r\n");
    return r.size() >= 12 ? std::stoi(r.substr(9, 3)) : -1;
  };
  const std::string line = "GET /lb/" + std::string(kCode) + "/pipe HTTP/1.1\r\n";
  EXPECT_EQ(status(line + "Host: t\r\n"), 200);
  EXPECT_EQ(status(line + "X-Big: " + std::string(9000, 'h') + "\r\n"), 431);
  std::string many;
  for (int i = 0; i < 70; ++i) many += "X-" + std::to_string(i) + ": v\r\n";
  EXPECT_EQ(status(line + many), 431);
  EXPECT_EQ(status("GET /lb/" + std::string(9000, 'u') + " HTTP/1.1\r\n"), 414);
}

TEST_P(LeaderboardServer, LetsOnlyAllowedOriginsReadReplies) {
  auto origin = [&](const char* method, const std::string& path, const std::string& from) {
    httplib::Client cli("127.0.0.1", server_->port());
    httplib::Headers h = {{"Origin", from}};
    auto res = std::string(method) == "GET" ? cli.Get(path.c_str(), h) : cli.Options(path.c_str(), h);
    if (!res) return std::make_pair(-1, std::string("no reply"));
    return std::make_pair(res->status, res->get_header_value("Access-Control-Allow-Origin"));
  };
  const std::string pipe = "/lb/" + std::string(kCode) + "/pipe";
  start({"--rate", "0", "--allow-origin", "http://game.test", "--allow-origin", "http://other.test"});
  EXPECT_EQ(origin("GET", pipe, "http://game.test"), std::make_pair(200, std::string("http://game.test")));
  EXPECT_EQ(origin("GET", pipe, "http://other.test"), std::make_pair(200, std::string("http://other.test")));
  EXPECT_EQ(origin("GET", pipe, "http://evil.test"), std::make_pair(200, std::string()));
  EXPECT_EQ(origin("GET", "/lb/wrong/pipe", "http://game.test"),
            std::make_pair(404, std::string("http://game.test")));
  EXPECT_EQ(origin("OPTIONS", pipe, "http://game.test"),
            std::make_pair(204, std::string("http://game.test")));
  start({"--rate", "0", "--allow-origin", "*"});
  EXPECT_EQ(origin("GET", pipe, "http://any.test"), std::make_pair(200, std::string("*")));
  start();
  EXPECT_EQ(origin("GET", pipe, "http://game.test"), std::make_pair(200, std::string()));
}

// The engine's name ends the test name, in place of a bare index.
INSTANTIATE_TEST_SUITE_P(Engines, LeaderboardServer, ::testing::Values("sqlite", "postgres"),
                         [](const auto& info) { return info.param; });

// A suite of its own, so it can share the fixture but run on one engine only.
class LeaderboardServerLimits : public LeaderboardServer {};

int connectTo(int port, const char* from = nullptr) {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  if (from) {
    sockaddr_in local{};
    local.sin_family = AF_INET;
    inet_pton(AF_INET, from, &local.sin_addr);
    if (bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) {
      close(fd);
      return -1;
    }
  }
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    close(fd);
    return -1;
  }
  timeval tv{3, 0};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  return fd;
}

std::string exchange(int port, const std::string& bytes, const char* from) {
  int fd = connectTo(port, from);
  if (fd < 0) return "";
  for (size_t sent = 0; sent < bytes.size();) {
    ssize_t n = send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) break;
    sent += size_t(n);
  }
  std::string got;
  char buf[4096];
  for (ssize_t n; (n = recv(fd, buf, sizeof buf, 0)) > 0;) got.append(buf, size_t(n));
  close(fd);
  return got;
}

// One address holding its share of connections open (idle or trickling) is turned away
// at the door, while another address is served.
TEST_P(LeaderboardServerLimits, CapsOpenConnectionsPerClientAddress) {
  start({"--rate", "0", "--max-conns-per-client", "3", "--read-timeout-ms", "3000"});
  const std::string pipe = "GET /lb/" + std::string(kCode) + "/pipe HTTP/1.1\r\nConnection: close\r\n\r\n";
  std::vector<int> held;
  for (int i = 0; i < 3; ++i) {
    held.push_back(connectTo(server_->port()));
    ASSERT_GE(held.back(), 0);
    ASSERT_EQ(send(held.back(), "GET /lb/", 8, 0), 8);
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(200));  // all three taken by workers
  std::string refused = exchange(server_->port(), pipe);
  EXPECT_EQ(refused.substr(0, 12), "HTTP/1.1 429") << refused;
  EXPECT_NE(refused.find("\r\n\r\ntoo many connections\n"), std::string::npos) << refused;
  EXPECT_EQ(exchange(server_->port(), pipe, "127.0.0.2").substr(0, 12), "HTTP/1.1 200");
  for (int fd : held) close(fd);
  std::string again;
  for (int i = 0; i < 50 && again.substr(0, 12) != "HTTP/1.1 200"; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    again = exchange(server_->port(), pipe);
  }
  EXPECT_EQ(again.substr(0, 12), "HTTP/1.1 200") << "closed connections were not given back";
}

TEST_P(LeaderboardServerLimits, DropsSlowClientsAndRateLimitsEachClient) {
  start({"--rate", "1", "--burst", "5", "--read-timeout-ms", "300", "--workers", "4"});
  // More stalled clients than workers: each is cut after the read timeout, and then a
  // player is served again.
  std::vector<int> slow;
  for (int i = 0; i < 6; ++i) {
    slow.push_back(connectTo(server_->port()));
    ASSERT_GE(slow.back(), 0);
    ASSERT_EQ(send(slow.back(), "GET /lb/", 8, 0), 8);
  }
  for (int fd : slow) {
    char c;
    EXPECT_EQ(recv(fd, &c, 1, 0), 0) << "a stalled client was not dropped";
    close(fd);
  }
  const auto t0 = std::chrono::steady_clock::now();
  for (int i = 0; i < 5; ++i) EXPECT_EQ(get("/add-pipe/ace/" + std::to_string(i)).first, 200);
  // Past the burst one request a second: a loaded machine may spend a second or more on
  // the five and earn one more, but requests faster than the rate are soon refused.
  std::pair<int, std::string> r;
  int extra = 0;
  while ((r = get("/pipe")).first == 200 && extra < 10) ++extra;
  const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  EXPECT_EQ(r, std::make_pair(429, std::string("too many requests\n")));
  EXPECT_LE(extra, int(took) + 1) << "more requests served than the rate allows";
  std::this_thread::sleep_for(std::chrono::milliseconds(1100));
  EXPECT_EQ(get("/pipe"), std::make_pair(200, std::string("ace|4\n")));
}

INSTANTIATE_TEST_SUITE_P(Engines, LeaderboardServerLimits, ::testing::Values("sqlite", "postgres"),
                         [](const auto& info) { return info.param; });

TEST(LeaderboardServerFlags, HelpNamesEveryFlagAndTheCodeIsRequired) {
  auto run = [](const std::string& args) {
    auto r = tz::test::sh(std::string(TZ_LEADERBOARD_SERVER) + " " + args);
    return std::make_pair(r.code, r.out);
  };
  auto [status, help] = run("--help");
  EXPECT_EQ(status, 0);
  for (const char* flag :
       {"--data-dir", "--postgres", "--host", "--port", "--code", "--code-file", "--max-score", "--rate",
        "--burst", "--workers", "--queue", "--read-timeout-ms", "--max-conns-per-client", "--allow-origin",
        "--access-log", "--delay-ms", "--status"})
    EXPECT_NE(help.find(std::string("\n  ") + flag + " "), std::string::npos) << flag;
  EXPECT_EQ(run("--port 0").first, 2);
  EXPECT_EQ(run("--code x --port 70000").first, 2);
  EXPECT_EQ(run("--code x --data-dir /tmp/x --postgres dbname=x").first, 2);
}

}  // namespace
}  // namespace tzlb
