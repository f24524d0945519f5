#pragma once
// Runs a shell command (the game binary, a server) and keeps its exit code and output.
#include <sys/wait.h>

#include <cstdio>
#include <string>

namespace tz::test {

struct ProcResult {
  int code;
  std::string out;  // stdout and stderr together
};

inline ProcResult sh(const std::string& cmd) {
  FILE* p = popen((cmd + " 2>&1").c_str(), "r");
  std::string out;
  if (!p) return {-1, out};
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  int status = pclose(p);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out};
}

inline bool haveXvfb() { return sh("command -v xvfb-run && command -v Xvfb").code == 0; }

}  // namespace tz::test
