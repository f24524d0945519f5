/*
 * Cleans names, parses scores and lays out the reply text, without any shared state. formatRows
 * escapes nothing, so it depends on names having passed through cleanName, which replaces
 * separators and line breaks.
 */
#include "rules.h"

#include <charconv>

namespace tzlb {

namespace {

// Length of the UTF-8 sequence starting at s[i], or 0 when it is not a valid one.
size_t utf8Length(std::string_view s, size_t i) {
  auto b = static_cast<unsigned char>(s[i]);
  size_t n;
  uint32_t cp;
  if (b < 0x80) return 1;
  if ((b & 0xe0) == 0xc0)
    n = 2, cp = b & 0x1f;
  else if ((b & 0xf0) == 0xe0)
    n = 3, cp = b & 0x0f;
  else if ((b & 0xf8) == 0xf0)
    n = 4, cp = b & 0x07;
  else
    return 0;
  // A sequence cut off by the end of the input is invalid.
  if (i + n > s.size()) return 0;
  // Each continuation byte adds six bits: c3 a9 starts with 3 and ends as U+00E9.
  for (size_t k = 1; k < n; ++k) {
    auto c = static_cast<unsigned char>(s[i + k]);
    if ((c & 0xc0) != 0x80) return 0;
    cp = (cp << 6) | (c & 0x3f);
  }
  // Overlong forms, surrogates and values past U+10FFFF are refused as the database would.
  static constexpr uint32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
  // kMin is indexed by length: c0 af decodes to 0x2f, below the 0x80 that two bytes require, so it
  // is refused.
  if (cp < kMin[n] || cp > 0x10ffff || (cp >= 0xd800 && cp <= 0xdfff)) return 0;
  return n;
}

}  // namespace

std::string cleanName(std::string_view raw) {
  std::string out;
  int chars = 0;
  for (size_t i = 0; i < raw.size() && chars < kMaxNameChars; ++chars) {
    size_t n = utf8Length(raw, i);
    // A bad byte counts as one character and only that byte is skipped, so decoding resumes at the
    // next one.
    if (n == 0) {
      out += '?';
      ++i;
      continue;
    }
    if (n == 1) {
      char c = raw[i];
      bool control = static_cast<unsigned char>(c) < 0x20 || c == 0x7f;
      out += (control || c == '|') ? '_' : c;
    } else if (n == 2 && static_cast<unsigned char>(raw[i]) == 0xc2 &&
               static_cast<unsigned char>(raw[i + 1]) < 0xa0) {
      out += '_';  // C1 controls, U+0085 (next line) among them
    } else if (n == 3 && raw.substr(i, 3) == "\xe2\x80\xa8") {
      out += '_';  // line separator
    } else if (n == 3 && raw.substr(i, 3) == "\xe2\x80\xa9") {
      out += '_';  // paragraph separator
    } else {
      out.append(raw.substr(i, n));
    }
    i += n;
  }
  return out;
}

std::optional<int64_t> parseScore(std::string_view s) {
  int64_t v = 0;
  // The lowest int64, -9223372036854775808, is exactly 20 characters long.
  if (s.empty() || s.size() > 20) return std::nullopt;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  // Catches overflow as well as trailing text: "12x" stops at the x, short of the end.
  if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
  return v;
}

std::string formatRows(const std::vector<Entry>& rows) {
  std::string out;
  out.reserve(rows.size() * 24);
  for (const auto& e : rows) {
    out += e.name;
    out += '|';
    out += std::to_string(e.score);
    out += '\n';
  }
  return out;
}

bool sameSecret(std::string_view a, std::string_view b) {
  // A length mismatch is recorded up front and the loop still runs over all of a; the modulo keeps
  // the index inside a shorter b.
  unsigned diff = a.size() == b.size() ? 0 : 1;
  for (size_t i = 0; i < a.size(); ++i)
    diff |= static_cast<unsigned char>(a[i]) ^ static_cast<unsigned char>(b.empty() ? 0 : b[i % b.size()]);
  return diff == 0;
}

}  // namespace tzlb
