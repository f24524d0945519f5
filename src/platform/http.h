#pragma once
#include <memory>
#include <string>
#include <vector>

namespace tz {

// One GET request. The worker fills it and hands completion to the main thread;
// game code only reads it there, after done() turned true.
struct HttpRequest {
  std::string url;
  bool done = false;
  long status = 0;    // 0 when no answer came
  std::string body;   // at most the client's size cap
  std::string error;  // empty on success
};

class Http {
 public:
  virtual ~Http() = default;
  // Starts the request; the returned object completes on the main thread.
  virtual std::shared_ptr<HttpRequest> get(const std::string& url) = 0;
  // Every address requested this run, in order (for the runner).
  virtual const std::vector<std::string>& requested() const = 0;
};

}  // namespace tz
