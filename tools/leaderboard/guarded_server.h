#pragma once
// The HTTP server the service runs on: the library's server with its connection loop
// replaced, so that one client address cannot hold every worker (a cap on the connections
// it has open at once), pipelined requests are all answered in order (the library's own loop
// drops whatever arrived behind the first request), and an oversized request head can be
// told from a malformed one (414 and 431 rather than 400).
#include <httplib.h>

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "abuse_limits.h"

namespace tzlb {

// The body of the 429 that a connection over the cap gets.
inline constexpr std::string_view kTooManyConnectionsBody = "too many connections\n";

// What the connection loop saw of the request head being parsed on this thread.
struct HeadSeen {
  size_t requestLineBytes = 0;  // the first line, as far as it was read
  size_t headBytes = 0;         // the whole head, as far as it was read
};
// The head of the request this thread is answering; zeros outside a GuardedServer.
HeadSeen headSeenOnThisThread();

class GuardedServer : public httplib::Server {
 public:
  // 0: no cap. A refused connection gets one 429 reply and is closed; `onRefused` (may be
  // empty) hears of it, with the client's address.
  void setConnectionCap(size_t perClient, std::function<void(const std::string&)> onRefused = {});

 private:
  bool process_and_close_socket(socket_t sock) override;
  std::shared_ptr<ConnectionCap> cap_;
  std::function<void(const std::string&)> onRefused_;
};

}  // namespace tzlb
