#include "guarded_server.h"

#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

namespace tzlb {

namespace {

struct HeadTracker : HeadSeen {
  bool lineDone = false;
  bool done = false;
  char last[3] = {};
  void reset() { *this = HeadTracker{}; }
  void see(const char* p, size_t n) {
    for (size_t i = 0; i < n && !done; ++i) {
      char c = p[i];
      ++headBytes;
      if (!lineDone) ++requestLineBytes;
      if (c == '\n') {
        lineDone = true;
        // A blank line ends the head ("\r\n\r\n" or a bare "\n\n").
        if (last[2] == '\n' || (last[2] == '\r' && last[1] == '\n')) done = true;
      }
      last[0] = last[1];
      last[1] = last[2];
      last[2] = c;
    }
  }
};

thread_local const HeadTracker* tlsHead = nullptr;

// One stream for the whole connection, so bytes read past one request (a pipelined next
// request) stay buffered for the next.
class ConnectionStream final : public httplib::Stream {
 public:
  ConnectionStream(socket_t sock, int readTimeoutMs, int writeTimeoutMs)
      : sock_(sock), readMs_(readTimeoutMs), writeMs_(writeTimeoutMs) {}

  bool is_readable() const override { return buffered() > 0 || wait(POLLIN, readMs_); }
  bool is_writable() const override { return wait(POLLOUT, writeMs_); }

  ssize_t read(char* ptr, size_t size) override {
    if (buffered() == 0) {
      if (!wait(POLLIN, readMs_)) return -1;
      ssize_t n;
      do n = ::recv(sock_, buf_, sizeof buf_, 0);
      while (n < 0 && errno == EINTR);
      if (n <= 0) return n;
      off_ = 0;
      len_ = size_t(n);
    }
    size_t n = std::min(size, buffered());
    std::memcpy(ptr, buf_ + off_, n);
    off_ += n;
    head_.see(ptr, n);
    return ssize_t(n);
  }

  ssize_t write(const char* ptr, size_t size) override {
    if (!wait(POLLOUT, writeMs_)) return -1;
    ssize_t n;
    do n = ::send(sock_, ptr, size, MSG_NOSIGNAL);
    while (n < 0 && errno == EINTR);
    return n;
  }

  void get_remote_ip_and_port(std::string& ip, int& port) const override { address(true, ip, port); }
  void get_local_ip_and_port(std::string& ip, int& port) const override { address(false, ip, port); }
  socket_t socket() const override { return sock_; }

  size_t buffered() const { return len_ - off_; }
  HeadTracker& head() { return head_; }
  bool wait(short events, int ms) const {
    pollfd p{sock_, events, 0};
    int r;
    do r = ::poll(&p, 1, ms);
    while (r < 0 && errno == EINTR);
    return r > 0 && !(p.revents & (POLLERR | POLLNVAL));
  }

 private:
  void address(bool peer, std::string& ip, int& port) const {
    sockaddr_storage a{};
    socklen_t len = sizeof a;
    int r = peer ? getpeername(sock_, reinterpret_cast<sockaddr*>(&a), &len)
                 : getsockname(sock_, reinterpret_cast<sockaddr*>(&a), &len);
    char host[NI_MAXHOST] = "", serv[NI_MAXSERV] = "";
    if (r != 0 || getnameinfo(reinterpret_cast<sockaddr*>(&a), len, host, sizeof host, serv, sizeof serv,
                              NI_NUMERICHOST | NI_NUMERICSERV) != 0)
      return;
    ip = host;
    port = std::atoi(serv);
  }

  socket_t sock_;
  int readMs_, writeMs_;
  char buf_[4096];
  size_t off_ = 0, len_ = 0;
  HeadTracker head_;
};

std::string tooManyConnectionsReply() {
  return "HTTP/1.1 429 Too Many Requests\r\nContent-Type: text/plain\r\nContent-Length: " +
         std::to_string(kTooManyConnectionsBody.size()) + "\r\nRetry-After: 1\r\nConnection: close\r\n\r\n" +
         std::string(kTooManyConnectionsBody);
}

int toMs(time_t sec, time_t usec) { return int(sec * 1000 + usec / 1000); }

}  // namespace

HeadSeen headSeenOnThisThread() { return tlsHead ? HeadSeen(*tlsHead) : HeadSeen{}; }

void GuardedServer::setConnectionCap(size_t perClient, std::function<void(const std::string&)> onRefused) {
  cap_ = perClient ? std::make_shared<ConnectionCap>(perClient) : nullptr;
  onRefused_ = std::move(onRefused);
}

bool GuardedServer::process_and_close_socket(socket_t sock) {
  ConnectionStream strm(sock, toMs(read_timeout_sec_, read_timeout_usec_),
                        toMs(write_timeout_sec_, write_timeout_usec_));
  std::string client;
  int port = 0;
  strm.get_remote_ip_and_port(client, port);
  bool ret = false;
  if (cap_ && !cap_->acquire(client)) {
    static const std::string reply = tooManyConnectionsReply();
    strm.write(reply.data(), reply.size());
    if (onRefused_) onRefused_(client);
  } else {
    auto idleLimit = std::chrono::seconds(keep_alive_timeout_sec_);
    for (size_t left = keep_alive_max_count_; left > 0 && svr_sock_ != INVALID_SOCKET; --left) {
      // Wait for the next request in short slices, so a stopping server is not held up by
      // idle keep-alive connections.
      auto idleSince = std::chrono::steady_clock::now();
      bool ready = strm.buffered() > 0;
      while (!ready && svr_sock_ != INVALID_SOCKET &&
             std::chrono::steady_clock::now() - idleSince < idleLimit)
        ready = strm.wait(POLLIN, 50);
      if (!ready || svr_sock_ == INVALID_SOCKET) break;
      strm.head().reset();
      tlsHead = &strm.head();
      bool closed = false;
      ret = process_request(strm, left == 1, closed, nullptr);
      tlsHead = nullptr;
      // A head that never ended (refused as too long or malformed) leaves the rest of the
      // stream unreadable as requests.
      if (!ret || closed || !strm.head().done) break;
    }
    if (cap_) cap_->release(client);
  }
  ::shutdown(sock, SHUT_RDWR);
  ::close(sock);
  return ret;
}

}  // namespace tzlb
