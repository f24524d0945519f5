/*
 * Runs queued GET requests on worker threads, each blocked in libcurl during its transfer. get()
 * queues a job and starts a worker when too few are idle; workerLoop() takes jobs in order and
 * perform() runs each one, then posts a closure that fills in the request. The mutex guards the
 * queue, the idle count and the stop flag, while the atomic cancel flag reaches running transfers
 * through the progress callback.
 */
#include "backends/common/curl_http.h"

#include <curl/curl.h>

#include <algorithm>
#include <mutex>

namespace tz {

namespace {

// Lives on perform()'s stack, which is enough because curl_easy_perform() returns only after its
// last callback.
struct Transfer {
  std::string body;
  bool truncated = false;
  const std::atomic<bool>* cancel = nullptr;
};

size_t onData(char* data, size_t size, size_t nmemb, void* user) {
  auto* t = static_cast<Transfer*>(user);
  size_t n = size * nmemb;
  // The body never exceeds kBodyCap, because each append is limited to the room left, so this
  // subtraction can't wrap below zero.
  size_t room = CurlHttp::kBodyCap - t->body.size();
  if (n > room) {
    // Keep what fits and stop the transfer: a reply this large is not one we want.
    t->body.append(data, room);
    t->truncated = true;
    // A count other than n makes libcurl end the transfer with a write error; perform() checks
    // truncated first to report the real cause.
    return 0;
  }
  t->body.append(data, n);
  return n;
}

int onProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  return static_cast<Transfer*>(user)->cancel->load(std::memory_order_relaxed) ? 1 : 0;
}

void globalInit() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

}  // namespace

CurlHttp::CurlHttp(Post postToMain, size_t workers)
    : post_(std::move(postToMain)), maxWorkers_(std::max<size_t>(1, workers)) {
  globalInit();
}

CurlHttp::~CurlHttp() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Set under the lock so that a worker can't test the predicate, miss this change and then
    // sleep through notify_all().
    stopping_ = true;
    jobs_.clear();
  }
  cancel_.store(true);
  wake_.notify_all();
  for (auto& t : workers_) t.join();
}

std::shared_ptr<HttpRequest> CurlHttp::get(const std::string& url) {
  requested_.push_back(url);
  auto req = std::make_shared<HttpRequest>();
  req->url = url;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // With one idle worker and two queued jobs, 1 < 2 starts another thread; with two idle, none
    // is started.
    jobs_.emplace_back(req, url);
    // Threads are started on demand, up to the limit, and then reused.
    if (idle_ < jobs_.size() && workers_.size() < maxWorkers_)
      workers_.emplace_back([this] { workerLoop(); });
  }
  wake_.notify_one();
  return req;
}

void CurlHttp::workerLoop() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    ++idle_;
    wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
    --idle_;
    if (stopping_) return;
    auto job = std::move(jobs_.front());
    jobs_.pop_front();
    // Released during the transfer so get() and the other workers aren't held up by the network.
    lock.unlock();
    perform(job.first, job.second);
    lock.lock();
  }
}

void CurlHttp::perform(const std::shared_ptr<HttpRequest>& req, const std::string& url) {
  Transfer t;
  t.cancel = &cancel_;
  long status = 0;
  std::string error;

  CURL* curl = curl_easy_init();
  if (!curl) {
    error = "could not start a transfer";
  } else {
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
    // The caller's path exactly: dot segments stay, so no path segment is dropped.
    curl_easy_setopt(curl, CURLOPT_PATH_AS_IS, 1L);
    // Keeps libcurl from using signals for timeouts, which don't mix with several threads.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, kConnectTimeoutMs);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, kTimeoutMs);
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 3L);
    curl_easy_setopt(curl, CURLOPT_NOPROXY, "127.0.0.1,localhost");
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, onData);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &t);
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, onProgress);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &t);
    CURLcode rc = curl_easy_perform(curl);
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    // Only the generic message: curl's detailed one names the host, and the
    // leaderboard address is private.
    if (t.truncated)
      error = "reply larger than 1 MiB, truncated";
    else if (rc != CURLE_OK)
      error = curl_easy_strerror(rc);
    curl_easy_cleanup(curl);
  }

  if (cancel_.load()) return;  // shutting down: the owner no longer wants results
  post_([req, status, body = std::move(t.body), error = std::move(error)]() mutable {
    req->status = status;
    req->body = std::move(body);
    req->error = std::move(error);
    req->done = true;
  });
}

}  // namespace tz
