#pragma once
#include <functional>

#include "platform/http.h"

// The HTTP client built as a module (target-zero-http.so) that the game binary loads on
// its first request, so a run that sends none never maps libcurl and its TLS, Kerberos
// and LDAP libraries. The number in the entry's name changes with its signature.
namespace tz {

inline constexpr const char* kHttpModuleFile = "target-zero-http.so";
inline constexpr const char* kHttpModuleEntry = "tzHttpCreate1";
// The worker threads hand completions to the main thread through post.
using HttpPost = std::function<void(std::function<void()>)>;
// A CurlHttp; the caller owns the result.
using HttpModuleCreate = Http* (*)(HttpPost post);

}  // namespace tz
