/*
 * Exports an unmangled factory for a CurlHttp with the default worker count.
 */
#include "backends/common/http_module_entry.h"

#include "backends/common/curl_http.h"

extern "C" __attribute__((visibility("default"))) tz::Http* tzHttpCreate1(tz::HttpPost post) {
  return new tz::CurlHttp(std::move(post));
}
