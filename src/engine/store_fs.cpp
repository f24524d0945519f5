#include "engine/store_fs.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace tz {

namespace {

class PosixStoreFs final : public StoreFs {
 public:
  int readFile(const Path& p, std::string& out) override {
    out.clear();
    // O_NONBLOCK and the regular-file check: a FIFO or a device in the store's place
    // must neither block the start nor be read without end.
    int fd = ::open(p.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return errno;
    struct stat st {};
    int rc = 0;
    if (::fstat(fd, &st) != 0)
      rc = errno;
    else if (!S_ISREG(st.st_mode))
      rc = S_ISDIR(st.st_mode) ? EISDIR : ENODEV;
    else if (static_cast<unsigned long long>(st.st_size) > kMaxStoreFileBytes)
      rc = EFBIG;
    char buf[65536];
    while (rc == 0) {
      ssize_t n = ::read(fd, buf, sizeof buf);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        rc = errno;
        break;
      }
      if (n == 0) break;
      out.append(buf, static_cast<size_t>(n));
      if (out.size() > kMaxStoreFileBytes) rc = EFBIG;
    }
    ::close(fd);
    if (rc) out.clear();
    return rc;
  }

  int createFile(const Path& p, int* handle) override {
    // An existing file is emptied and keeps its permissions; 0600, owner only, applies just to a
    // newly created one.
    int fd = ::open(p.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return errno;
    *handle = fd;
    return 0;
  }

  int writeFile(int fd, std::string_view data) override {
    const char* p = data.data();
    size_t left = data.size();
    // write may take less than it was given: if 4 of 10 bytes go through, p moves on by 4 and the
    // next call offers the other 6.
    while (left > 0) {
      ssize_t n = ::write(fd, p, left);
      if (n < 0) {
        if (errno == EINTR) continue;
        return errno;
      }
      p += n;
      left -= static_cast<size_t>(n);
    }
    return 0;
  }

  int syncFile(int fd) override { return ::fsync(fd) == 0 ? 0 : errno; }
  int closeFile(int fd) override { return ::close(fd) == 0 ? 0 : errno; }

  int rename(const Path& from, const Path& to) override {
    return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
  }

  int renameNoReplace(const Path& from, const Path& to) override {
#ifdef RENAME_NOREPLACE
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
    // These two codes can mean that the kernel or file system lacks the flag, so the next method
    // is tried; other errors are final.
    if (errno != EINVAL && errno != ENOSYS) return errno;
#endif
    // link refuses an existing target, so test and creation are one step. The file has both names
    // until unlink drops the old one.
    if (::link(from.c_str(), to.c_str()) == 0) return ::unlink(from.c_str()) == 0 ? 0 : errno;
    if (errno == EEXIST) return EEXIST;
    // No hard links here: check, then rename (the folder is ours, so the race is moot).
    std::error_code ec;
    if (std::filesystem::exists(to, ec)) return EEXIST;
    return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
  }

  int remove(const Path& p) override { return ::unlink(p.c_str()) == 0 ? 0 : errno; }

  int syncFolder(const Path& dir) override {
    int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return errno;
    int rc = ::fsync(fd) == 0 ? 0 : errno;
    ::close(fd);
    // Some file systems cannot sync a directory; the rename is then as durable as it gets.
    return rc == EINVAL ? 0 : rc;
  }

  int makeFolders(const Path& dir) override {
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    return ec ? (ec.value() ? ec.value() : EIO) : 0;
  }
};

}  // namespace

StoreFs& StoreFs::posix() {
  static PosixStoreFs fs;
  return fs;
}

}  // namespace tz
