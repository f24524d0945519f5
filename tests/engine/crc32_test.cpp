/*
 * Checks tz::crc32 against two fixed values and a bit-by-bit CRC, on substrings of 80 bytes
 * starting at offsets 0 to 7.
 */
#include "engine/crc32.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Bytewise reference, to check the eight-byte path against on every length and offset.
uint32_t slowCrc(std::string_view s) {
  uint32_t c = 0xFFFFFFFFu;
  for (unsigned char b : s) {
    c ^= b;
    // Low bit first: whenever the bit shifted out is 1, the reflected CRC-32 polynomial 0xEDB88320
    // is mixed in.
    for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
  }
  return ~c;
}

}  // namespace

TEST(Crc32, KnownValuesAndEveryLengthMatchTheBytewiseForm) {
  EXPECT_EQ(tz::crc32(""), 0u);
  EXPECT_EQ(tz::crc32("123456789"), 0xCBF43926u);
  std::string data;
  for (int i = 0; i < 80; ++i) data += static_cast<char>(i * 37 + 11);
  for (size_t off = 0; off < 8; ++off)
    for (size_t len = 0; off + len <= data.size(); ++len)
      ASSERT_EQ(tz::crc32(std::string_view(data).substr(off, len)),
                slowCrc(std::string_view(data).substr(off, len)))
          << off << "+" << len;
}
