#pragma once
#include <memory>
#include <string>

#include "backends/common/http_module_entry.h"
#include "backends/desktop/desktop.h"
#include "platform/http.h"

// The window and the HTTP client. The game binary loads each from a module beside it when
// first needed (backends_loaded.cpp), which keeps a headless start-up down to the
// libraries the game itself uses; the test, bench and fuzz binaries link both in
// (backends_linked.cpp). Each binary has exactly one of the two files.
namespace tz {

// Null with the reason in error when no window can be opened or the build has none.
std::unique_ptr<desktop::Platform> openWindow(const desktop::Options& o, std::string& error);
std::unique_ptr<Http> makeHttp(HttpPost post);

}  // namespace tz
