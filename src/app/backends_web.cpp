#include "app/backends.h"
#include "backends/web/fetch_http.h"

namespace tz {

// The browser build links everything into the one module: there is nothing to load.
std::unique_ptr<desktop::Platform> openWindow(const desktop::Options& o, std::string& error) {
#ifdef TZ_HAVE_DESKTOP
  // The page's animation loop paces the frames; waiting here would block the page.
  desktop::Options paced = o;
  paced.vsync = false;
  return desktop::Platform::open(paced, error);
#else
  (void)o;
  error = "this build has no window";
  return nullptr;
#endif
}

std::unique_ptr<Http> makeHttp(HttpPost post) { return std::make_unique<FetchHttp>(std::move(post)); }

}  // namespace tz
