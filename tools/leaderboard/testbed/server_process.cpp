/*
 * Starts a server with its standard output on a pipe and reads that pipe until the port is
 * announced. After that the object owns the child: kill9() and terminate() signal it and reap()
 * collects it, setting pid_ to -1 so that later calls do nothing.
 */
#include "server_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>

extern char** environ;

namespace tzlb {

ServerProcess::ServerProcess(const std::string& binary, const std::vector<std::string>& args,
                             const std::string& logPath) {
  int fds[2];
  // Close-on-exec keeps both ends out of child processes; the dup2 below gives this child its copy
  // as descriptor 1, without that flag.
  if (pipe2(fds, O_CLOEXEC) != 0) {
    error_ = std::string("pipe: ") + std::strerror(errno);
    return;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
  posix_spawn_file_actions_addopen(&actions, 2, logPath.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
  std::vector<char*> argv{const_cast<char*>(binary.c_str())};
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  int rc = posix_spawn(&pid_, binary.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // The parent's write end must go, or read() would not report the end of the pipe when the child
  // exits.
  close(fds[1]);
  out_ = fds[0];
  // posix_spawn returns the error number instead of setting errno.
  if (rc != 0) {
    pid_ = -1;
    error_ = "spawn " + binary + ": " + std::strerror(rc);
    return;
  }
  std::string got;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (std::chrono::steady_clock::now() < deadline) {
    pollfd p{out_, POLLIN, 0};
    if (poll(&p, 1, 100) <= 0) continue;
    char buf[256];
    ssize_t n = read(out_, buf, sizeof buf);
    if (n <= 0) break;  // it exited
    got.append(buf, n);
    auto at = got.find("listening on ");
    // Waits for the newline after the port: a read that stops at \"listening on 54\" could be cut
    // in the middle of the number. The text before the digits is 13 characters long.
    auto eol = got.find('\n', at == got.npos ? 0 : at);
    if (at != got.npos && eol != got.npos) {
      port_ = std::atoi(got.c_str() + at + 13);
      return;
    }
  }
  error_ = "the server did not start (see " + logPath + ")";
  kill9();
}

ServerProcess::~ServerProcess() {
  kill9();
  if (out_ >= 0) close(out_);
}

int ServerProcess::reap() {
  int status = 0;
  while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
  }
  pid_ = -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

void ServerProcess::kill9() {
  // Also guards the signal call: a pid of -1 would address every process the caller may signal.
  if (pid_ <= 0) return;
  ::kill(pid_, SIGKILL);
  reap();
}

int ServerProcess::terminate() {
  if (pid_ <= 0) return -1;
  ::kill(pid_, SIGTERM);
  return reap();
}

}  // namespace tzlb
