#include "load.h"

#include <httplib.h>

#include <algorithm>
#include <chrono>
#include <mutex>
#include <random>
#include <thread>
#include <unordered_map>

#include "server_process.h"

namespace tzlb {

namespace {

using Clock = std::chrono::steady_clock;

// Picks the value at index q * size without a full sort, and reorders v on the way. Five values at
// q = 0.50 give index 2, the median; the min() keeps q = 1 inside the vector.
double percentile(std::vector<double>& v, double q) {
  if (v.empty()) return 0;
  size_t k = std::min(v.size() - 1, static_cast<size_t>(q * v.size()));
  std::nth_element(v.begin(), v.begin() + k, v.end());
  return v[k];
}

}  // namespace

LoadResult runLoad(const LoadOptions& opt, const std::atomic<bool>* stop) {
  std::atomic<long> issued{0};
  std::mutex mutex;
  LoadResult total;
  std::vector<double> submitMs, readMs;
  auto start = Clock::now();
  auto deadline =
      start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(opt.seconds));
  std::vector<std::thread> threads;
  for (int c = 0; c < opt.clients; ++c) {
    threads.emplace_back([&, c] {
      httplib::Client cli("127.0.0.1", opt.port);
      cli.set_keep_alive(true);
      cli.set_tcp_nodelay(true);
      cli.set_url_encode(false);
      cli.set_connection_timeout(2);
      cli.set_read_timeout(10);
      std::mt19937 rng(c * 7919 + 1);
      LoadResult mine;
      std::vector<double> sMs, rMs;
      std::string base = "/lb/" + opt.code;
      // The order of the tests matters: a number is taken from the shared counter only when
      // neither stop nor the deadline has ended the loop. Failed requests use up a number too.
      for (long i = 0; (!stop || !*stop) && Clock::now() < deadline && issued++ < opt.requests; ++i) {
        // With readEvery at 5, a client reads at i = 4, 9, 14 and submits in between; 0 turns
        // reads off.
        bool read = opt.readEvery > 0 && i % opt.readEvery == opt.readEvery - 1;
        Entry e;
        std::string target;
        if (opt.floorOnly) {
          target = base + "/nothing";
        } else if (read) {
          target = base + "/pipe";
        } else {
          // Names repeat within a client, so later scores also hit existing rows; the client
          // number keeps clients apart. namesPerClient is a divisor and must be at least 1.
          e.name = opt.prefix + std::to_string(c) + "-" + std::to_string(rng() % opt.namesPerClient);
          e.score = rng() % 100000;
          target = base + "/add-pipe/" + e.name + "/" + std::to_string(e.score);
        }
        auto t0 = Clock::now();
        auto res = cli.Get(target.c_str());
        double ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
        // The result is empty when the connection failed or timed out. The floor route has no
        // handler, so there 404 is the expected answer.
        if (!res || (res->status != 200 && !(opt.floorOnly && res->status == 404))) {
          ++mine.failures;
          if (stop) break;
          continue;
        }
        if (opt.answered) ++*opt.answered;
        // The list ends each entry with a newline, so counting newlines counts rows.
        mine.maxRows = std::max<size_t>(mine.maxRows, std::count(res->body.begin(), res->body.end(), '\n'));
        if (read || opt.floorOnly) {
          ++mine.reads;
          rMs.push_back(ms);
        } else {
          ++mine.submissions;
          sMs.push_back(ms);
          mine.acked.push_back(std::move(e));
        }
      }
      // Merged once per client after its loop, so the lock costs no time inside the measured
      // requests.
      std::lock_guard<std::mutex> lock(mutex);
      total.submissions += mine.submissions;
      total.reads += mine.reads;
      total.failures += mine.failures;
      total.maxRows = std::max(total.maxRows, mine.maxRows);
      total.acked.insert(total.acked.end(), mine.acked.begin(), mine.acked.end());
      submitMs.insert(submitMs.end(), sMs.begin(), sMs.end());
      readMs.insert(readMs.end(), rMs.begin(), rMs.end());
    });
  }
  for (auto& t : threads) t.join();
  total.seconds = std::chrono::duration<double>(Clock::now() - start).count();
  total.submitP50Ms = percentile(submitMs, 0.50);
  total.submitP99Ms = percentile(submitMs, 0.99);
  total.readP50Ms = percentile(readMs, 0.50);
  total.readP99Ms = percentile(readMs, 0.99);
  return total;
}

KillResult runKills(const KillOptions& opt) {
  KillResult out;
  std::mt19937 rng(opt.seed);
  std::unordered_map<std::string, int64_t> best;  // the best acknowledged score of each name
  const std::string code = "kill-test-code";
  for (int k = 0; k < opt.kills; ++k) {
    std::vector<std::string> args = opt.args;
    args.insert(args.end(), {"--port", "0", "--code", code, "--rate", "0", "--max-conns-per-client", "0",
                             "--access-log", "off"});
    ServerProcess server(opt.binary, args, opt.logDir + "/server.err");
    if (!server.ok()) {
      out.error = "start " + std::to_string(k + 1) + ": " + server.error();
      return out;
    }
    std::atomic<bool> stop{false};
    std::atomic<long> answered{0};
    LoadResult got;
    std::thread load([&] {
      LoadOptions lo;
      lo.port = server.port();
      lo.code = code;
      lo.clients = opt.clients;
      lo.requests = 1L << 40;
      lo.seconds = 30;
      lo.readEvery = 0;
      lo.prefix = "k" + std::to_string(k) + "c";
      lo.namesPerClient = 40;
      lo.answered = &answered;
      got = runLoad(lo, &stop);
    });
    // A slow machine (or a sanitizer build) takes a while to answer at all; the random
    // moment counts from when the load is flowing.
    for (int i = 0; i < 1000 && answered == 0; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::this_thread::sleep_for(
        std::chrono::milliseconds(std::uniform_int_distribution<int>(opt.minMs, opt.maxMs)(rng)));
    server.kill9();
    stop = true;
    load.join();
    ++out.kills;
    out.acked += got.submissions;
    for (auto& e : got.acked) {
      auto [it, fresh] = best.try_emplace(e.name, e.score);
      if (!fresh) it->second = std::max(it->second, e.score);
    }
    std::vector<Entry> all;
    std::string err;
    if (!opt.readBack(all, err)) {
      out.error = "after kill " + std::to_string(k + 1) + ": " + err;
      return out;
    }
    std::unordered_map<std::string, int64_t> stored;
    for (auto& e : all) stored[e.name] = e.score;
    out.lost = 0;
    for (auto& [name, score] : best) {
      auto it = stored.find(name);
      if (it == stored.end() || it->second < score) ++out.lost;
    }
    if (out.lost) {
      out.error = "after kill " + std::to_string(k + 1) + ": " + std::to_string(out.lost) +
                  " acknowledged scores missing";
      return out;
    }
  }
  return out;
}

}  // namespace tzlb
