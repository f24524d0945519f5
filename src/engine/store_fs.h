#pragma once
#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

namespace tz {

// The few file operations the preference store makes, behind an interface so a test can
// see their order (a kill cannot show a missing fsync: the page cache outlives it).
// Every call returns 0 or an errno value.
// A store file larger than this is read as damaged (EFBIG): the game's whole store is a
// few kilobytes, and a file without end (a device) must not fill memory.
inline constexpr std::size_t kMaxStoreFileBytes = std::size_t(16) << 20;

class StoreFs {
 public:
  using Path = std::filesystem::path;
  virtual ~StoreFs() = default;

  // The whole file; ENOENT when it does not exist, ENODEV when it is not a regular file,
  // EFBIG past kMaxStoreFileBytes.
  virtual int readFile(const Path& p, std::string& out) = 0;
  // Creates or truncates p for writing; *handle is valid until closeFile.
  virtual int createFile(const Path& p, int* handle) = 0;
  virtual int writeFile(int handle, std::string_view data) = 0;
  virtual int syncFile(int handle) = 0;
  virtual int closeFile(int handle) = 0;
  virtual int rename(const Path& from, const Path& to) = 0;
  // Moves from to `to` unless `to` exists (EEXIST then).
  virtual int renameNoReplace(const Path& from, const Path& to) = 0;
  virtual int remove(const Path& p) = 0;
  // Makes renames and new entries in the folder durable.
  virtual int syncFolder(const Path& dir) = 0;
  virtual int makeFolders(const Path& dir) = 0;

  // The real file system.
  static StoreFs& posix();
};

}  // namespace tz
