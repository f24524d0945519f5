#include "engine/bounded_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace tz {

namespace {

std::string reasonOf(const struct stat& st) {
  if (S_ISDIR(st.st_mode)) return "is a folder";
  if (!S_ISREG(st.st_mode)) return "not a regular file (a device or a pipe)";
  return "";
}

}  // namespace

std::string notARegularFile(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return errno == ENOENT ? "no such file" : std::strerror(errno);
  return reasonOf(st);
}

std::string sizeText(std::size_t bytes) {
  constexpr std::size_t kMiB = std::size_t(1) << 20;
  if (bytes >= kMiB && bytes % kMiB == 0) return std::to_string(bytes / kMiB) + " MiB";
  return std::to_string(bytes) + " bytes";
}

bool readBoundedFile(const std::string& path, std::size_t maxBytes, std::string& out, std::string& error,
                     const char* what) {
  out.clear();
  // O_NONBLOCK: opening a FIFO without a writer would otherwise wait for one.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    error = path + ": cannot read the " + what + ": " +
            (errno == ENOENT ? std::string("no such file") : std::strerror(errno));
    return false;
  }
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    error = path + ": cannot read the " + what + ": " + std::strerror(errno);
    return false;
  }
  if (auto why = reasonOf(st); !why.empty()) {
    error = path + ": " + why + ", not a " + what;
    return false;
  }
  if (static_cast<unsigned long long>(st.st_size) > maxBytes) {
    error = path + ": the " + std::string(what) + " is larger than " + sizeText(maxBytes);
    return false;
  }
  // The size is only a hint (the file may grow while read): read to the end, but
  // never more than one byte past the cap.
  out.resize(static_cast<std::size_t>(st.st_size) + 1);
  std::size_t have = 0;
  for (;;) {
    if (have == out.size()) {
      if (have > maxBytes) break;
      out.resize(std::min(maxBytes + 1, have * 2 + 4096));
    }
    const ssize_t n = ::read(fd, out.data() + have, out.size() - have);
    if (n < 0) {
      if (errno == EINTR) continue;
      error = path + ": cannot read the " + what + ": " + std::strerror(errno);
      return false;
    }
    if (n == 0) break;
    have += static_cast<std::size_t>(n);
  }
  if (have > maxBytes) {
    error = path + ": the " + std::string(what) + " is larger than " + sizeText(maxBytes);
    return false;
  }
  out.resize(have);
  return true;
}

}  // namespace tz
