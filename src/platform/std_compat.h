#pragma once
// What the older standard library of the browser build lacks, in one place: the game
// writes plain C++20 and this header fills the gaps where there are any.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <system_error>
#include <type_traits>

#if __has_include(<coroutine>)
#include <coroutine>
#else
#include <experimental/coroutine>
namespace std {
using std::experimental::coroutine_handle;
using std::experimental::coroutine_traits;
using std::experimental::noop_coroutine;
using std::experimental::suspend_always;
using std::experimental::suspend_never;
}  // namespace std
#endif

#if __has_include(<bit>)
#include <bit>
#endif
#include <charconv>

namespace tz {

template <typename To, typename From>
requires(sizeof(To) == sizeof(From) && std::is_trivially_copyable_v<To> &&
         std::is_trivially_copyable_v<From>) To bitCast(const From& from) {
#if defined(__cpp_lib_bit_cast)
  return std::bit_cast<To>(from);
#else
  To to;
  std::memcpy(&to, &from, sizeof to);
  return to;
#endif
}

// The shortest text that reads back as exactly v.
inline std::to_chars_result shortestChars(char* first, char* last, double v) {
#if defined(_LIBCPP_VERSION) && _LIBCPP_VERSION < 14000
  for (int precision = 1; precision <= 17; ++precision) {
    char buf[32];
    const int n = std::snprintf(buf, sizeof buf, "%.*g", precision, v);
    if (precision < 17 && std::strtod(buf, nullptr) != v) continue;
    if (n > last - first) return {last, std::errc::value_too_large};
    std::memcpy(first, buf, static_cast<size_t>(n));
    return {first + n, std::errc()};
  }
  return {last, std::errc::value_too_large};
#else
  return std::to_chars(first, last, v);
#endif
}

// Threads: the browser build is single-threaded unless built with them; code that would
// start a worker does its work in line instead.
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
inline constexpr bool kHaveThreads = false;
#else
inline constexpr bool kHaveThreads = true;
#endif

}  // namespace tz
