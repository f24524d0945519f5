#pragma once
// The HTTP face of the board. Routes (raw, undecoded request target):
//   GET /lb/<code>/add-pipe/<name>/<score>  stores the entry, replies with the list
//   GET /lb/<code>/pipe                      replies with the list
// The list is "name|score\n" per entry, at most kMaxRows, best score first, ties in arrival
// order. Refusals carry a one-line reason as their body.
#include <httplib.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "abuse_limits.h"
#include "board.h"

namespace tzlb {

// One line per request, without the private code: time, client, method, target, status, bytes.
class AccessLog {
 public:
  AccessLog(FILE* out, std::string code) : out_(out), code_(std::move(code)) {}
  ~AccessLog() { flush(); }
  void write(const httplib::Request& req, const httplib::Response& res);
  // A connection turned away before any request was read from it.
  void refused(const std::string& client, int status, size_t bodyBytes);
  void flush();
  // The target as it may be logged: the code segment and every other occurrence of the code
  // masked, other bytes made printable, then cut.
  std::string scrubTarget(const std::string& target) const;
  // Any text as it may be logged: the code masked, bytes outside printable ASCII as \xNN,
  // cut after maxBytes with "...".
  std::string scrub(std::string_view text, size_t maxBytes) const;

 private:
  void writeLine(const std::string& line);
  FILE* out_;
  std::string code_;
  std::mutex mutex_;
  std::chrono::steady_clock::time_point lastFlush_ = std::chrono::steady_clock::now();
};

struct ServiceOptions {
  std::string code;                                // empty: any code is accepted
  int delayMs = 0;                                 // wait before answering, to play a slow service
  int status = 0;                                  // non-zero: answer every request with this status instead
  int64_t maxScore = kDefaultMaxScore;             // scores outside [0, maxScore] are refused with 400
  std::shared_ptr<RateLimiter> limiter = nullptr;  // none: no limit per client
  std::shared_ptr<AccessLog> log = nullptr;        // none: no access log
  std::vector<std::string> allowOrigins = {};      // pages that may read the replies ("*": any)
};

// Installs the leaderboard routes, the error replies (a one-line reason each) and the
// cross-origin headers; everything else answers 404. Board must outlive server.
void mountService(httplib::Server& server, Board& board, ServiceOptions opt);

}  // namespace tzlb
