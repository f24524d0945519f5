#pragma once
// Programming errors (a broken invariant, a call the engine's contract forbids) stop the
// run at once with the place and a message, in every build type. Errors in data files
// are not programming errors: they are reported by the loaders (docs/errors.md).
#include <cstdio>
#include <cstdlib>

namespace tz::detail {
[[noreturn]] inline void assertFailed(const char* cond, const char* message, const char* file, int line) {
  std::fprintf(stderr, "%s:%d: %s (%s)\n", file, line, message, cond);
  std::fflush(stderr);
  std::abort();
}
}  // namespace tz::detail

#define TZ_ASSERT(cond, message)                                      \
  do {                                                                \
    if (!(cond)) [[unlikely]]                                         \
      ::tz::detail::assertFailed(#cond, message, __FILE__, __LINE__); \
  } while (false)
