#include "slow_crowd.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace tzlb {

namespace {

using Clock = std::chrono::steady_clock;

int connectFrom(const std::string& from, int port) {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) return -1;
  sockaddr_in local{}, remote{};
  local.sin_family = remote.sin_family = AF_INET;
  inet_pton(AF_INET, from.c_str(), &local.sin_addr);
  remote.sin_port = htons(uint16_t(port));
  remote.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  timeval tv{5, 0};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  if (bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0 ||
      connect(fd, reinterpret_cast<sockaddr*>(&remote), sizeof remote) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

// One request on a fresh connection; true when it was answered 200.
bool askOnce(const std::string& from, int port, const std::string& request) {
  int fd = connectFrom(from, port);
  if (fd < 0) return false;
  bool ok = send(fd, request.data(), request.size(), MSG_NOSIGNAL) == ssize_t(request.size());
  std::string got;
  char buf[4096];
  for (ssize_t n; ok && (n = recv(fd, buf, sizeof buf, 0)) > 0;) got.append(buf, size_t(n));
  close(fd);
  return got.compare(0, 12, "HTTP/1.1 200") == 0;
}

}  // namespace

SlowCrowdResult runSlowCrowd(const SlowCrowdOptions& opt) {
  SlowCrowdResult r;
  std::vector<int> crowd;
  for (int i = 0; i < opt.slowSockets; ++i)
    if (int fd = connectFrom(opt.crowdAddress, opt.port); fd >= 0) crowd.push_back(fd);
  r.opened = int(crowd.size());
  std::atomic<bool> stop{false};
  // Each slow socket sends one more byte of a request head a second: never silent long
  // enough to be dropped, never finished. Turned-away sockets just fail their sends.
  std::thread trickle([&] {
    const char head[] = "GET /lb/";
    for (size_t k = 0; !stop; ++k) {
      for (int fd : crowd) send(fd, &head[k % (sizeof head - 1)], 1, MSG_NOSIGNAL | MSG_DONTWAIT);
      for (int i = 0; i < 10 && !stop; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
  });
  const std::string request = "GET /lb/" + opt.code + "/pipe HTTP/1.1\r\nConnection: close\r\n\r\n";
  std::vector<double> ms;
  auto end = Clock::now() + std::chrono::duration<double>(opt.seconds);
  while (Clock::now() < end) {
    auto t0 = Clock::now();
    bool ok = askOnce(opt.playerAddress, opt.port, request);
    double took = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
    ms.push_back(took);
    ok ? ++r.requests : ++r.failures;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  stop = true;
  trickle.join();
  for (int fd : crowd) close(fd);
  if (!ms.empty()) {
    std::sort(ms.begin(), ms.end());
    r.p50Ms = ms[ms.size() / 2];
    r.p99Ms = ms[std::min(ms.size() - 1, size_t(double(ms.size()) * 0.99))];
    r.worstMs = ms.back();
  }
  return r;
}

}  // namespace tzlb
