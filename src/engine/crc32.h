#pragma once
#include <cstdint>
#include <string_view>

namespace tz {

// CRC-32 (the reflected 0xEDB88320 polynomial). It catches every single-bit error and
// every burst up to 32 bits, which is what a store file needs against a flipped bit.
uint32_t crc32(std::string_view data, uint32_t seed = 0);

}  // namespace tz
