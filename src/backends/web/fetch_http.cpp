#include "backends/web/fetch_http.h"

#include <emscripten.h>
#include <emscripten/fetch.h>

#include <cstring>

namespace tz {

struct FetchHttp::Pending {
  std::shared_ptr<HttpRequest> req;
  Post post;
  std::weak_ptr<bool> alive;  // replies after the client is gone are dropped
};

namespace {

void finish(emscripten_fetch_t* f, bool ok) {
  auto* p = static_cast<FetchHttp::Pending*>(f->userData);
  long status = f->status;
  std::string body, error;
  if (ok || status > 0) {
    const size_t n = static_cast<size_t>(f->numBytes);
    body.assign(f->data ? f->data : "", n > FetchHttp::kBodyCap ? FetchHttp::kBodyCap : n);
  }
  if (!ok && status == 0) error = f->statusText[0] ? f->statusText : "no answer from " + p->req->url;
  if (static_cast<size_t>(f->numBytes) > FetchHttp::kBodyCap) error = "reply larger than 1 MiB, truncated";
  emscripten_fetch_close(f);
  if (!p->alive.expired()) {
    p->post([req = p->req, status, body = std::move(body), error = std::move(error)]() mutable {
      req->status = status;
      req->body = std::move(body);
      req->error = std::move(error);
      req->done = true;
    });
  }
  delete p;
}

}  // namespace

FetchHttp::FetchHttp(Post postToMain) : post_(std::move(postToMain)), alive_(std::make_shared<bool>(true)) {}

FetchHttp::~FetchHttp() = default;

std::shared_ptr<HttpRequest> FetchHttp::get(const std::string& url) {
  requested_.push_back(url);
  auto req = std::make_shared<HttpRequest>();
  req->url = url;
  // Node has no XMLHttpRequest, which the fetch runs on: fail as an unreachable server.
  if (!EM_ASM_INT({ return typeof XMLHttpRequest != 'undefined'; })) {
    post_([req] {
      req->error = "no HTTP client in this environment";
      req->done = true;
    });
    return req;
  }
  emscripten_fetch_attr_t attr;
  emscripten_fetch_attr_init(&attr);
  std::strcpy(attr.requestMethod, "GET");
  attr.attributes = EMSCRIPTEN_FETCH_LOAD_TO_MEMORY;
  attr.timeoutMSecs = kTimeoutMs;
  attr.userData = new Pending{req, post_, alive_};
  // A status the server sent (404, 500) is an answer, as with the desktop client.
  attr.onsuccess = [](emscripten_fetch_t* f) { finish(f, true); };
  attr.onerror = [](emscripten_fetch_t* f) { finish(f, false); };
  emscripten_fetch(&attr, url.c_str());
  return req;
}

}  // namespace tz
