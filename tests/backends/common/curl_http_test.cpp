/*
 * Exercises the HTTP client against a real server that each test starts on the loopback address in
 * its own thread. Requests run on the client's worker threads, which post their results as
 * functions to a queue; a request's fields change when the test thread drains that queue, so a
 * test has to keep draining until its requests are done. The server offers the leaderboard service
 * plus small routes for oversized, failing, slow and echoed replies. Each client is local to its
 * test, so it is gone before the fixture stops the server and the queue is destroyed.
 */
#include "backends/common/curl_http.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "frontend/leaderboard_text.h"
#include "tools/leaderboard_service.h"

namespace {

// Stands in for the world's main queue: workers post, the test thread drains.
struct TestQueue {
  // Guards fns, which workers fill while the test thread empties it.
  std::mutex m;
  std::vector<std::function<void()>> fns;
  void post(std::function<void()> fn) {
    std::lock_guard<std::mutex> lock(m);
    fns.push_back(std::move(fn));
  }
  // Takes the whole batch under the lock but runs it unlocked. A function that posts again would
  // otherwise deadlock on the mutex; what it posts waits for the next drain. Returns how many
  // functions ran.
  size_t drain() {
    std::vector<std::function<void()>> run;
    {
      std::lock_guard<std::mutex> lock(m);
      run.swap(fns);
    }
    for (auto& fn : run) fn();
    return run.size();
  }
  size_t pending() {
    std::lock_guard<std::mutex> lock(m);
    return fns.size();
  }
};

class HttpTest : public ::testing::Test {
 protected:
  void SetUp() override {
    tzlb::mountService(server_, board_, {"code-42", 0, 0});
    server_.Get("/big", [](const httplib::Request&, httplib::Response& res) {
      std::string body(2 * CurlHttp::kBodyCap, 'x');
      // Puts a letter at every 4096th byte, cycling through the alphabet: offset 0 holds 'a', 4096
      // holds 'b', the rest stay 'x'. This lets a test tell which part of the body was kept.
      for (size_t i = 0; i < body.size(); i += 4096) body[i] = char('a' + (i / 4096) % 26);
      res.set_content(body, "application/octet-stream");
    });
    server_.Get("/exact", [](const httplib::Request&, httplib::Response& res) {
      res.set_content(std::string(CurlHttp::kBodyCap, 'e'), "text/plain");
    });
    // Returns the request target as received, before any decoding, so a test can see what the
    // client really sent.
    server_.Get(R"(/echo/.*)", [](const httplib::Request& req, httplib::Response& res) {
      res.set_content(req.target, "text/plain");
    });
    server_.Get("/fail", [](const httplib::Request&, httplib::Response& res) {
      res.status = 503;
      res.set_content("busy|0\n", "text/plain");
    });
    server_.Get("/slow", [this](const httplib::Request&, httplib::Response& res) {
      // Holds the reply for at most 300 waits of 10 ms, about 3 s, so a test that never releases
      // it still ends.
      for (int i = 0; i < 300 && !releaseSlow_; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      res.set_content("late", "text/plain");
    });
    // Binding comes before the thread starts, so the port is known by the time url() is used.
    port_ = server_.bind_to_any_port("127.0.0.1");
    ASSERT_GT(port_, 0);
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  void TearDown() override {
    // Must come before the join, or a waiting /slow handler could hold up the shutdown.
    releaseSlow_ = true;
    server_.stop();
    // If binding failed, the thread was never started, and joining it would throw.
    if (thread_.joinable()) thread_.join();
  }

  std::string url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
  }

  // Drains the queue until every request is done (or a generous limit passes).
  void await(const std::vector<std::shared_ptr<tz::HttpRequest>>& reqs) {
    // 2000 rounds of 10 ms allow at least 20 s. The failure below returns from this helper only,
    // so the calling test carries on to its own checks.
    for (int i = 0; i < 2000; ++i) {
      queue_.drain();
      bool all = true;
      for (auto& r : reqs) all = all && r->done;
      if (all) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    FAIL() << "requests did not complete";
  }

  using CurlHttp = tz::CurlHttp;
  CurlHttp::Post post() {
    return [this](std::function<void()> fn) { queue_.post(std::move(fn)); };
  }

  httplib::Server server_;
  tzlb::Board board_;
  std::thread thread_;
  // Atomic because the test thread sets it while server threads poll it.
  std::atomic<bool> releaseSlow_{false};
  int port_ = 0;
  TestQueue queue_;
};

TEST_F(HttpTest, CompletesOnlyThroughTheQueueAndRecordsRequests) {
  // Two workers for six requests, so some must wait their turn.
  tz::CurlHttp http(post(), 2);
  std::vector<std::shared_ptr<tz::HttpRequest>> reqs;
  std::vector<std::string> urls;
  for (int i = 0; i < 6; ++i) {
    urls.push_back(url("/lb/code-42/add-pipe/p" + std::to_string(i) + "/" + std::to_string(i * 10)));
    reqs.push_back(http.get(urls.back()));
  }
  // Addresses are recorded in call order as soon as get() is called, before any request completes.
  EXPECT_EQ(http.requested(), urls);
  // Nothing is written from the worker threads: without draining, no request is done.
  for (int i = 0; i < 200 && queue_.pending() < reqs.size(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  for (auto& r : reqs) EXPECT_FALSE(r->done);
  await(reqs);
  for (size_t i = 0; i < reqs.size(); ++i) {
    EXPECT_EQ(reqs[i]->url, urls[i]);
    EXPECT_EQ(reqs[i]->status, 200);
    EXPECT_EQ(reqs[i]->error, "");
    EXPECT_NE(reqs[i]->body.find("p" + std::to_string(i) + "|" + std::to_string(i * 10) + "\n"),
              std::string::npos);
  }
}

TEST_F(HttpTest, BodyIsCappedAtOneMebibyte) {
  tz::CurlHttp http(post());
  auto big = http.get(url("/big"));
  auto exact = http.get(url("/exact"));
  await({big, exact});
  EXPECT_EQ(big->status, 200);
  // Stops here on a wrong size, so the index below stays in range.
  ASSERT_EQ(big->body.size(), CurlHttp::kBodyCap);
  EXPECT_EQ(big->body[4096], 'b');
  EXPECT_EQ(big->body.back(), 'x');
  // Truncation shows only in the error: the status is still 200 and the capped body is delivered.
  EXPECT_FALSE(big->error.empty());
  // A body of exactly the cap is not a truncation.
  EXPECT_EQ(exact->body.size(), CurlHttp::kBodyCap);
  EXPECT_EQ(exact->error, "");
}

TEST_F(HttpTest, ErrorStatusStillDeliversTheBody) {
  tz::CurlHttp http(post());
  auto r = http.get(url("/fail"));
  auto missing = http.get(url("/nowhere"));
  await({r, missing});
  // A reply with an error status is still a reply, so it keeps its real status, unlike the
  // failures in the next test, which report 0.
  EXPECT_EQ(r->status, 503);
  EXPECT_EQ(r->body, "busy|0\n");
  EXPECT_EQ(missing->status, 404);
}

TEST_F(HttpTest, FailuresCompleteWithAnErrorAndNoBody) {
  // A port that was bound and released without listening refuses connections.
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  // The zeroed port asks the system for a free one, which getsockname then reads back.
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  socklen_t len = sizeof addr;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  int closedPort = ntohs(addr.sin_port);
  ::close(fd);

  tz::CurlHttp http(post());
  // In order: a refused connection, two schemes other than HTTP, a malformed address and an empty
  // one.
  const std::string bad[] = {
      "http://127.0.0.1:" + std::to_string(closedPort) + "/lb/x/pipe",
      "file:///etc/hostname",
      "ftp://127.0.0.1:" + std::to_string(port_) + "/x",
      "not a url",
      "",
  };
  std::vector<std::shared_ptr<tz::HttpRequest>> reqs;
  for (auto& u : bad) reqs.push_back(http.get(u));
  await(reqs);
  for (size_t i = 0; i < reqs.size(); ++i) {
    EXPECT_EQ(reqs[i]->status, 0) << bad[i];
    EXPECT_EQ(reqs[i]->body, "") << bad[i];
    EXPECT_FALSE(reqs[i]->error.empty()) << bad[i];
    // The message must not echo the (private) address.
    EXPECT_EQ(reqs[i]->error.find("127.0.0.1"), std::string::npos) << reqs[i]->error;
  }
  EXPECT_EQ(http.requested().size(), std::size(bad));
}

TEST_F(HttpTest, DestroyingWithRequestsInFlightPostsNothing) {
  std::shared_ptr<tz::HttpRequest> slow;
  {
    // With a single worker, the second request cannot start while the first is held by the server.
    tz::CurlHttp http(post(), 1);
    slow = http.get(url("/slow"));
    http.get(url("/slow"));  // still queued behind the first
    // Gives the worker time to get the first request under way. The client is then destroyed while
    // the handler still withholds its reply.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  releaseSlow_ = true;
  EXPECT_EQ(queue_.drain(), 0u);
  EXPECT_FALSE(slow->done);
}

TEST_F(HttpTest, PathIsSentAsGiven) {
  tz::CurlHttp http(post());
  // libcurl normally collapses dot segments before sending. The leaderboard players named "." and
  // ".." below need their paths left alone.
  const std::string paths[] = {"/echo/a/../b", "/echo/./x/.", "/echo/%2e%2e/y"};
  std::vector<std::shared_ptr<tz::HttpRequest>> reqs;
  for (auto& p : paths) reqs.push_back(http.get(url(p)));
  await(reqs);
  for (size_t i = 0; i < reqs.size(); ++i) EXPECT_EQ(reqs[i]->body, paths[i]);
}

TEST_F(HttpTest, LeaderboardServiceRoundTrip) {
  tz::CurlHttp http(post());
  // Waits for each reply before returning, so scores arrive in a known order, which the tie
  // between the two 35s relies on.
  auto add = [&](const std::string& name, int score) {
    auto r = http.get(
        url("/lb/code-42/add-pipe/" + tz::escapeLeaderboardName(name) + "/" + std::to_string(score)));
    await({r});
    EXPECT_EQ(r->status, 200) << name;
    return r->body;
  };
  add("red fox", 35);
  add("a b/c?d", 50);
  add("Zo\xc3\xab", 35);  // tie: after the earlier 35
  // The bar and the newline separate fields and rows in a reply. Both must come back as
  // underscores, or this name would forge an extra row.
  add("x|99\nforged", 40);
  add("..", 20);
  add(".", 10);
  // The reply to an add carries the whole board, so the last one is enough to check every row.
  std::string body = add("zero", 0);

  std::vector<std::pair<std::string, std::string>> rows;
  for (auto [n, s] : tz::parseLeaderboardReply(body, 100)) rows.emplace_back(n, s);
  // Highest score first, equal scores in order of arrival.
  const std::vector<std::pair<std::string, std::string>> want = {
      {"a b/c?d", "50"}, {"x_99_forged", "40"}, {"red fox", "35"}, {"Zo\xc3\xab", "35"},
      {"..", "20"},      {".", "10"},           {"zero", "0"}};
  EXPECT_EQ(rows, want);

  auto list = http.get(url("/lb/code-42/pipe"));
  auto wrongCode = http.get(url("/lb/other/pipe"));
  auto badScore = http.get(url("/lb/code-42/add-pipe/bob/12x"));
  await({list, wrongCode, badScore});
  // The plain listing must match the reply to the last add, so the refused score for bob left no
  // row.
  EXPECT_EQ(list->body, body);
  EXPECT_EQ(wrongCode->status, 404);
  EXPECT_EQ(badScore->status, 400);
}

}  // namespace
