#pragma once
// A small local stand-in for the web leaderboard, shared by the leaderboard_server tool
// and the HTTP tests. Routes (raw, undecoded request target):
//   GET /lb/<code>/add-pipe/<name>/<score>  stores the entry, replies with the list
//   GET /lb/<code>/pipe                      replies with the list
// The list is "name|score\n" per entry, best score first, ties in arrival order.
#include <httplib.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace tzlb {

struct ServiceOptions {
  std::string code;  // empty: any code is accepted
  int delayMs = 0;   // wait before answering, to play a slow service
  int status = 0;    // non-zero: answer every request with this status instead
};

// '+' is a space and "%xx" a byte; a '%' that starts no valid pair stays as it is.
inline std::string decodeSegment(std::string_view s) {
  auto hex = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '+') {
      out += ' ';
    } else if (s[i] == '%' && i + 2 < s.size() && hex(s[i + 1]) >= 0 && hex(s[i + 2]) >= 0) {
      out += static_cast<char>(hex(s[i + 1]) * 16 + hex(s[i + 2]));
      i += 2;
    } else {
      out += s[i];
    }
  }
  return out;
}

class Board {
 public:
  void add(std::string name, int64_t score) {
    // A separator inside a name would forge extra fields or rows in every later reply.
    for (char& c : name)
      if (c == '|' || c == '\n' || c == '\r') c = '_';
    std::lock_guard<std::mutex> lock(mutex_);
    auto at = std::upper_bound(entries_.begin(), entries_.end(), score,
                               [](int64_t s, const Entry& e) { return s > e.score; });
    entries_.insert(at, Entry{std::move(name), score});
  }

  std::string list() const {
    std::lock_guard<std::mutex> lock(mutex_);
    std::string out;
    for (const auto& e : entries_) out += e.name + "|" + std::to_string(e.score) + "\n";
    return out;
  }

 private:
  struct Entry {
    std::string name;
    int64_t score;
  };
  mutable std::mutex mutex_;
  std::vector<Entry> entries_;
};

inline std::vector<std::string_view> splitPath(std::string_view target) {
  target = target.substr(0, target.find('?'));
  std::vector<std::string_view> parts;
  size_t start = 0;
  while (start <= target.size()) {
    size_t slash = target.find('/', start);
    if (slash == target.npos) slash = target.size();
    parts.push_back(target.substr(start, slash - start));
    start = slash + 1;
  }
  return parts;
}

// Installs the leaderboard routes; everything else answers 404. Board must outlive server.
inline void mountService(httplib::Server& server, Board& board, ServiceOptions opt) {
  // Any byte may follow, newlines included (decoded %0a).
  server.Get(R"(/lb/[\s\S]*)", [&board, opt](const httplib::Request& req, httplib::Response& res) {
    if (opt.delayMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(opt.delayMs));
    if (opt.status != 0) {
      res.status = opt.status;
      res.set_content("error " + std::to_string(opt.status) + "\n", "text/plain");
      return;
    }
    // The decoded path would turn an escaped '/' in a name into a separator.
    auto p = splitPath(req.target);
    bool codeOk = p.size() >= 4 && p[1] == "lb" && (opt.code.empty() || p[2] == opt.code);
    if (codeOk && p.size() == 4 && p[3] == "pipe") {
      res.set_content(board.list(), "text/plain");
      return;
    }
    if (codeOk && p.size() == 6 && p[3] == "add-pipe") {
      int64_t score = 0;
      auto s = p[5];
      auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), score);
      if (!s.empty() && ec == std::errc() && end == s.data() + s.size()) {
        board.add(decodeSegment(p[4]), score);
        res.set_content(board.list(), "text/plain");
        return;
      }
    }
    res.status = 404;
    res.set_content("not found\n", "text/plain");
  });
}

}  // namespace tzlb
