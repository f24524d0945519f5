#include "service.h"

#include <algorithm>
#include <ctime>
#include <string_view>
#include <thread>
#include <vector>

#include "guarded_server.h"

namespace tzlb {

namespace {

constexpr size_t kMaxHeaders = 64;
constexpr size_t kMaxHeaderBytes = 8192;
constexpr size_t kMaxLoggedTarget = 256;
constexpr size_t kMaxLoggedMethod = 16;

// Drops the query and keeps empty segments: "/lb/c/pipe" gives "", "lb", "c" and "pipe", so the
// code is at index 2. The parts are views into target, which must outlive them.
std::vector<std::string_view> splitPath(std::string_view target) {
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

std::string utcNow() {
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  gmtime_r(&now, &tm);
  char when[32];
  std::strftime(when, sizeof when, "%Y-%m-%dT%H:%M:%SZ", &tm);
  return when;
}

void refuse(httplib::Response& res, int status, const char* reason) {
  res.status = status;
  res.set_content(std::string(reason) + "\n", "text/plain");
}

// Lets a page from an allowed origin read the reply (a game served from another address).
void allowOrigin(const std::vector<std::string>& allowed, const httplib::Request& req,
                 httplib::Response& res) {
  // The route and then the error reply may both ask; a header sent twice is refused by browsers.
  if (allowed.empty() || res.has_header("Access-Control-Allow-Origin") || res.has_header("Vary")) return;
  if (std::find(allowed.begin(), allowed.end(), "*") != allowed.end()) {
    res.set_header("Access-Control-Allow-Origin", "*");
    return;
  }
  res.set_header("Vary", "Origin");
  std::string origin = req.get_header_value("Origin");
  if (!origin.empty() && std::find(allowed.begin(), allowed.end(), origin) != allowed.end())
    res.set_header("Access-Control-Allow-Origin", origin);
}

}  // namespace

std::string AccessLog::scrub(std::string_view text, size_t maxBytes) const {
  // Masked whole before anything is cut: a cut first could leave most of the code behind.
  std::string masked(text);
  for (size_t at; !code_.empty() && (at = masked.find(code_)) != masked.npos;)
    masked.replace(at, code_.size(), "*");
  std::string out;
  for (unsigned char c : masked) {
    if (out.size() >= maxBytes) return out + "...";
    if (c < 0x21 || c > 0x7e || c == '\\') {
      char buf[5];
      std::snprintf(buf, sizeof buf, "\\x%02x", c);
      out += buf;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

std::string AccessLog::scrubTarget(const std::string& target) const {
  auto parts = splitPath(target);
  std::string masked;
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i) masked += '/';
    masked += (i == 2 && parts[1] == "lb") ? std::string_view("*") : parts[i];
  }
  // A query (dropped by splitPath) goes back on: the code may also turn up there, or in a
  // mistyped route, and scrub() masks it wherever it stands.
  if (size_t q = target.find('?'); q != target.npos) masked += target.substr(q);
  return scrub(masked, kMaxLoggedTarget);
}

void AccessLog::write(const httplib::Request& req, const httplib::Response& res) {
  // A request line without its spaces ("GET/lb/CODE/pipe") arrives whole as the method.
  writeLine(utcNow() + " " + req.remote_addr + " " + scrub(req.method, kMaxLoggedMethod) + " " +
            scrubTarget(req.target) + " " + std::to_string(res.status) + " " +
            std::to_string(res.body.size()) + "\n");
}

void AccessLog::refused(const std::string& client, int status, size_t bodyBytes) {
  writeLine(utcNow() + " " + client + " - - " + std::to_string(status) + " " + std::to_string(bodyBytes) +
            "\n");
}

void AccessLog::writeLine(const std::string& line) {
  std::lock_guard<std::mutex> lock(mutex_);
  std::fwrite(line.data(), 1, line.size(), out_);
  auto t = std::chrono::steady_clock::now();
  if (t - lastFlush_ > std::chrono::milliseconds(200)) {
    std::fflush(out_);
    lastFlush_ = t;
  }
}

void AccessLog::flush() {
  std::lock_guard<std::mutex> lock(mutex_);
  std::fflush(out_);
}

void mountService(httplib::Server& server, Board& board, ServiceOptions opt) {
  if (opt.limiter) {
    server.set_pre_routing_handler([limiter = opt.limiter, origins = opt.allowOrigins](
                                       const httplib::Request& req, httplib::Response& res) {
      if (limiter->allow(req.remote_addr)) return httplib::Server::HandlerResponse::Unhandled;
      allowOrigin(origins, req, res);
      res.set_header("Retry-After", "1");
      refuse(res, 429, "too many requests");
      return httplib::Server::HandlerResponse::Handled;
    });
  }
  if (opt.log)
    server.set_logger(
        [log = opt.log](const httplib::Request& req, const httplib::Response& res) { log->write(req, res); });
  // Any byte may follow, newlines included (decoded %0a).
  server.set_error_handler([origins = opt.allowOrigins](const httplib::Request& req, httplib::Response& res) {
    // The HTTP library answers an oversized header line with a bare 400.
    if (res.status == 400 && headSeenOnThisThread().headBytes > kMaxHeaderBytes) res.status = 431;
    allowOrigin(origins, req, res);
    if (!res.body.empty()) return;
    const char* reason = res.status == 404   ? "not found"
                         : res.status == 414 ? "request too long"
                         : res.status == 431 ? "headers too large"
                                             : "bad request";
    refuse(res, res.status, reason);
  });
  if (!opt.allowOrigins.empty())
    server.Options(R"(/lb/[\s\S]*)",
                   [origins = opt.allowOrigins](const httplib::Request& req, httplib::Response& res) {
                     allowOrigin(origins, req, res);
                     res.set_header("Access-Control-Allow-Methods", "GET");
                     res.set_header("Access-Control-Max-Age", "600");
                     res.status = 204;
                   });
  server.Get(R"(/lb/[\s\S]*)", [&board, opt](const httplib::Request& req, httplib::Response& res) {
    allowOrigin(opt.allowOrigins, req, res);
    if (opt.delayMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(opt.delayMs));
    if (opt.status != 0) {
      res.status = opt.status;
      res.set_content("error " + std::to_string(opt.status) + "\n", "text/plain");
      return;
    }
    if (req.target.size() > kMaxTargetBytes) return refuse(res, 414, "request too long");
    size_t headerBytes = 0;
    for (const auto& [k, v] : req.headers) headerBytes += k.size() + v.size() + 4;
    if (req.headers.size() > kMaxHeaders || headerBytes > kMaxHeaderBytes)
      return refuse(res, 431, "headers too large");
    // The decoded path would turn an escaped '/' in a name into a separator.
    auto p = splitPath(req.target);
    bool codeOk = p.size() >= 4 && p[1] == "lb" && (opt.code.empty() || sameSecret(p[2], opt.code));
    if (!codeOk || !((p.size() == 4 && p[3] == "pipe") || (p.size() == 6 && p[3] == "add-pipe")))
      return refuse(res, 404, "not found");
    try {
      if (p.size() == 4) return res.set_content(board.list(), "text/plain");
      auto score = parseScore(p[5]);
      if (!score) return refuse(res, 400, "score is not a number");
      if (*score < 0 || *score > opt.maxScore) return refuse(res, 400, "score out of range");
      std::string name = cleanName(decodeSegment(p[4]));
      if (name.empty()) return refuse(res, 400, "empty name");
      res.set_content(board.submit(std::move(name), *score), "text/plain");
    } catch (const StoreError& e) {
      std::fprintf(stderr, "leaderboard: %s\n", e.what());
      refuse(res, 503, "service unavailable");
    }
  });
}

}  // namespace tzlb
