#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/http.h"

namespace tz {

// GET requests through the browser's fetch. The browser completes them on the main
// thread between frames; completion is still handed over through post, so the game sees
// it at the same point of a frame as on the desktop.
class FetchHttp : public Http {
 public:
  using Post = std::function<void(std::function<void()>)>;
  static constexpr size_t kBodyCap = 1 << 20;
  static constexpr unsigned kTimeoutMs = 15000;

  explicit FetchHttp(Post postToMain);
  ~FetchHttp() override;

  std::shared_ptr<HttpRequest> get(const std::string& url) override;
  const std::vector<std::string>& requested() const override { return requested_; }

  struct Pending;

 private:
  Post post_;
  std::vector<std::string> requested_;
  std::shared_ptr<bool> alive_;
};

}  // namespace tz
