// Local leaderboard service for playing and testing the score upload offline.
//   leaderboard_server --port N [--host 127.0.0.1] [--code SECRETPATH] [--delay-ms N] [--status N]
// Prints "listening on PORT" once bound (port 0 picks a free one).
#include <cstdio>
#include <cstdlib>
#include <string>

#include "leaderboard_service.h"

namespace {

[[noreturn]] void usage() {
  std::fprintf(stderr,
               "usage: leaderboard_server --port N [--host 127.0.0.1] [--code SECRETPATH]"
               " [--delay-ms N] [--status N]\n");
  std::exit(2);
}

int toInt(const char* s) {
  char* end = nullptr;
  long v = std::strtol(s, &end, 10);
  if (!*s || *end || v < 0 || v > 1'000'000) usage();
  return static_cast<int>(v);
}

}  // namespace

int main(int argc, char** argv) {
  std::string host = "127.0.0.1";
  int port = -1;
  tzlb::ServiceOptions opt;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (i + 1 >= argc) usage();
    const char* v = argv[++i];
    if (a == "--port") port = toInt(v);
    else if (a == "--host") host = v;
    else if (a == "--code") opt.code = v;
    else if (a == "--delay-ms") opt.delayMs = toInt(v);
    else if (a == "--status") opt.status = toInt(v);
    else usage();
  }
  if (port < 0 || port > 65535 || (opt.status != 0 && (opt.status < 100 || opt.status > 599))) usage();

  httplib::Server server;
  tzlb::Board board;
  tzlb::mountService(server, board, opt);
  server.set_error_handler([](const httplib::Request&, httplib::Response& res) {
    if (res.body.empty()) res.set_content("not found\n", "text/plain");
  });

  int bound = port == 0 ? server.bind_to_any_port(host) : (server.bind_to_port(host, port) ? port : -1);
  if (bound <= 0) {
    std::fprintf(stderr, "cannot bind %s:%d\n", host.c_str(), port);
    return 1;
  }
  std::printf("listening on %d\n", bound);
  std::fflush(stdout);
  return server.listen_after_bind() ? 0 : 1;
}
