/*
 * Both factories build their objects directly, so openWindow fails only with Platform::open's
 * error or the fixed text, and makeHttp never returns null.
 */
#include "app/backends.h"
#include "backends/common/curl_http.h"

namespace tz {

std::unique_ptr<desktop::Platform> openWindow(const desktop::Options& o, std::string& error) {
#ifdef TZ_HAVE_DESKTOP
  return desktop::Platform::open(o, error);
#else
  (void)o;
  error = "this build has no window";
  return nullptr;
#endif
}

std::unique_ptr<Http> makeHttp(HttpPost post) { return std::make_unique<CurlHttp>(std::move(post)); }

}  // namespace tz
