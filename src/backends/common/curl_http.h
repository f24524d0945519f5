#pragma once
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/http.h"

namespace tz {

// GET requests on a few worker threads. Completion is handed to the main thread through
// the post callback; the request object is only written inside that posted closure.
// Destruction aborts transfers in flight (within about a second) and joins the workers;
// requests not finished by then never complete. The URL's path is sent as given (dot
// segments are not removed).
class CurlHttp : public Http {
 public:
  using Post = std::function<void(std::function<void()>)>;

  static constexpr size_t kBodyCap = 1 << 20;
  static constexpr long kConnectTimeoutMs = 5000;
  static constexpr long kTimeoutMs = 15000;

  explicit CurlHttp(Post postToMain, size_t workers = 4);
  ~CurlHttp() override;
  CurlHttp(const CurlHttp&) = delete;
  CurlHttp& operator=(const CurlHttp&) = delete;

  std::shared_ptr<HttpRequest> get(const std::string& url) override;
  const std::vector<std::string>& requested() const override { return requested_; }

 private:
  void workerLoop();
  void perform(const std::shared_ptr<HttpRequest>& req, const std::string& url);

  Post post_;
  std::vector<std::string> requested_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::pair<std::shared_ptr<HttpRequest>, std::string>> jobs_;
  bool stopping_ = false;
  std::atomic<bool> cancel_{false};
  size_t maxWorkers_;
  size_t idle_ = 0;
  std::vector<std::thread> workers_;
};

}  // namespace tz
