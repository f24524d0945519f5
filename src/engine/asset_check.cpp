#include "engine/asset_check.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "engine/bounded_file.h"

namespace tz {

namespace {

class File {
 public:
  explicit File(const std::string& path)
      : fd_(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY)), err_(fd_ < 0 ? errno : 0) {}
  ~File() {
    if (fd_ >= 0) ::close(fd_);
  }
  File(const File&) = delete;
  File& operator=(const File&) = delete;

  // Empty when open and a regular file within the cap.
  std::string problem() {
    if (fd_ < 0) return err_ == ENOENT ? "no such file" : std::strerror(err_);
    struct stat st {};
    if (::fstat(fd_, &st) != 0) return std::strerror(errno);
    if (!S_ISREG(st.st_mode)) return "not a regular file";
    size_ = static_cast<uint64_t>(st.st_size);
    if (size_ > kMaxAssetBytes) return "larger than " + sizeText(kMaxAssetBytes);
    return "";
  }
  uint64_t size() const { return size_; }
  // Exactly n bytes at offset, or false.
  bool read(uint64_t at, void* out, size_t n) const {
    if (at > size_ || n > size_ - at) return false;
    return ::pread(fd_, out, n, static_cast<off_t>(at)) == static_cast<ssize_t>(n);
  }

 private:
  int fd_;
  int err_;
  uint64_t size_ = 0;
};

uint32_t be32(const unsigned char* p) {
  return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}
uint32_t le32(const unsigned char* p) {
  return uint32_t(p[3]) << 24 | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
}
uint16_t le16(const unsigned char* p) { return uint16_t(p[1] << 8 | p[0]); }

std::string checkPng(const File& f) {
  // Signature, then IHDR (length 13) first; the file ends with IEND.
  unsigned char h[33];
  static const unsigned char kSig[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  if (!f.read(0, h, sizeof h) || std::memcmp(h, kSig, 8) != 0) return "not a PNG image";
  if (be32(h + 8) != 13 || std::memcmp(h + 12, "IHDR", 4) != 0) return "a PNG image without its header chunk";
  const uint32_t w = be32(h + 16), ht = be32(h + 20);
  const int depth = h[24], colour = h[25];
  if (w == 0 || ht == 0 || w > uint32_t(kMaxTextureSide) || ht > uint32_t(kMaxTextureSide))
    return "a PNG image of " + std::to_string(w) + "x" + std::to_string(ht) + " pixels (0 or more than " +
           std::to_string(kMaxTextureSide) + " a side)";
  const bool depthFits =
      (colour == 0 && (depth == 1 || depth == 2 || depth == 4 || depth == 8 || depth == 16)) ||
      (colour == 3 && (depth == 1 || depth == 2 || depth == 4 || depth == 8)) ||
      ((colour == 2 || colour == 4 || colour == 6) && (depth == 8 || depth == 16));
  if (!depthFits || h[26] != 0 || h[27] != 0 || h[28] > 1) return "a PNG image with a damaged header";
  unsigned char tail[12];
  static const unsigned char kEnd[12] = {0, 0, 0, 0, 'I', 'E', 'N', 'D', 0xAE, 0x42, 0x60, 0x82};
  if (f.size() < sizeof h + sizeof tail || !f.read(f.size() - sizeof tail, tail, sizeof tail) ||
      std::memcmp(tail, kEnd, sizeof tail) != 0)
    return "a PNG image cut short (no end chunk)";
  return "";
}

std::string checkWav(const File& f) {
  unsigned char h[12];
  if (!f.read(0, h, sizeof h) || std::memcmp(h, "RIFF", 4) != 0 || std::memcmp(h + 8, "WAVE", 4) != 0)
    return "not a WAV sound";
  bool haveFormat = false;
  uint64_t at = 12;
  // A few chunks at most come before the samples; a file of empty chunks ends the walk.
  for (int n = 0; n < 64; ++n) {
    unsigned char c[8];
    if (!f.read(at, c, sizeof c)) break;
    const uint32_t len = le32(c + 4);
    const uint64_t body = at + 8;
    if (len > f.size() - body) return "a WAV sound cut short (a chunk runs past the end)";
    if (std::memcmp(c, "fmt ", 4) == 0) {
      unsigned char fm[16];
      if (len < sizeof fm || !f.read(body, fm, sizeof fm)) return "a WAV sound with a damaged format chunk";
      const uint16_t format = le16(fm), channels = le16(fm + 2), align = le16(fm + 12), bits = le16(fm + 14);
      const uint32_t rate = le32(fm + 4);
      if (format != 1 && format != 3 && format != 0xFFFE) return "a WAV sound in a format other than PCM";
      if (channels == 0 || channels > 8) return "a WAV sound with " + std::to_string(channels) + " channels";
      if (rate < 1000 || rate > 384000) return "a WAV sound at " + std::to_string(rate) + " samples a second";
      if ((bits != 8 && bits != 16 && bits != 24 && bits != 32) || align != channels * (bits / 8))
        return "a WAV sound with a damaged format chunk";
      haveFormat = true;
    } else if (std::memcmp(c, "data", 4) == 0) {
      if (!haveFormat) return "a WAV sound without a format before its samples";
      if (len == 0) return "a WAV sound without samples";
      return "";
    }
    at = body + len + (len & 1);
  }
  return haveFormat ? "a WAV sound without samples" : "a WAV sound without a format chunk";
}

std::string checkOgg(const File& f) {
  // The first page: magic, stream version 0, and its segments within the file.
  unsigned char h[27];
  if (!f.read(0, h, sizeof h) || std::memcmp(h, "OggS", 4) != 0 || h[4] != 0) return "not an Ogg stream";
  unsigned char segs[255];
  const int n = h[26];
  if (n == 0 || !f.read(sizeof h, segs, size_t(n))) return "an Ogg stream cut short";
  uint64_t body = 0;
  for (int i = 0; i < n; ++i) body += segs[i];
  if (body == 0 || sizeof h + n + body > f.size()) return "an Ogg stream cut short";
  return "";
}

bool endsWith(std::string_view s, std::string_view e) {
  if (s.size() < e.size()) return false;
  for (size_t i = 0; i < e.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(s[s.size() - e.size() + i])) != e[i]) return false;
  return true;
}

}  // namespace

std::string checkAssetFile(const std::string& path) {
  File f(path);
  if (auto p = f.problem(); !p.empty()) return p;
  if (endsWith(path, ".png")) return checkPng(f);
  if (endsWith(path, ".wav")) return checkWav(f);
  if (endsWith(path, ".ogg")) return checkOgg(f);
  return "";
}

}  // namespace tz
