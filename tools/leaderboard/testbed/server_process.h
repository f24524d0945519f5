#pragma once
// The real leaderboard_server as a child process, for the tests and the load command.
#include <sys/types.h>

#include <string>
#include <vector>

namespace tzlb {

class ServerProcess {
 public:
  // Starts `binary args...` with standard error appended to logPath and waits (up to 10 s)
  // for "listening on PORT". ok() tells whether it got there; error() why not.
  ServerProcess(const std::string& binary, const std::vector<std::string>& args, const std::string& logPath);
  ~ServerProcess();
  ServerProcess(const ServerProcess&) = delete;
  ServerProcess& operator=(const ServerProcess&) = delete;

  bool ok() const { return port_ > 0; }
  const std::string& error() const { return error_; }
  int port() const { return port_; }
  pid_t pid() const { return pid_; }
  // SIGKILL, then reaps it.
  void kill9();
  // SIGTERM, then waits; the exit status (or 128 + signal), -1 when it was not running.
  int terminate();

 private:
  int reap();
  pid_t pid_ = -1;
  int out_ = -1;
  int port_ = 0;
  std::string error_;
};

}  // namespace tzlb
