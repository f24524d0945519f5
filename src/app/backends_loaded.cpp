#include <dlfcn.h>

#include <filesystem>
#include <iostream>

#include "app/backends.h"
#include "backends/desktop/module_entry.h"

namespace tz {

namespace {

// Modules sit beside the binary, wherever it was started from. They are never unloaded:
// their code runs until the objects they made are gone, which is at exit.
template <typename Entry>
Entry loadModule(const char* file, const char* entry, std::string& error) {
  std::error_code ec;
  auto dir = std::filesystem::read_symlink("/proc/self/exe", ec).parent_path();
  if (ec) {
    error = std::string("cannot find the folder of the binary to load ") + file + ": " + ec.message();
    return nullptr;
  }
  const std::string path = (dir / file).string();
  void* lib = dlopen(path.c_str(), RTLD_LAZY | RTLD_LOCAL);
  if (!lib) {
    const char* text = dlerror();
    std::string why = text ? text : "unknown error";
    // The loader's text starts with the path when the file itself is the problem.
    if (why.rfind(path + ": ", 0) == 0) why.erase(0, path.size() + 2);
    error = "cannot load " + path + ": " + why;
    return nullptr;
  }
  auto* fn = reinterpret_cast<Entry>(dlsym(lib, entry));
  if (!fn) error = path + " is from another build (it has no " + entry + "); rebuild";
  return fn;
}

// The real client comes on the first request. When its module cannot be loaded, every
// request fails with the reason, as an unreachable server would.
class LoadedHttp : public Http {
 public:
  explicit LoadedHttp(HttpPost post) : post_(std::move(post)) {}

  std::shared_ptr<HttpRequest> get(const std::string& url) override {
    if (!client_ && error_.empty()) load();
    if (client_) return client_->get(url);
    requested_.push_back(url);
    auto req = std::make_shared<HttpRequest>();
    req->url = url;
    post_([req, error = error_] {
      req->error = error;
      req->done = true;
    });
    return req;
  }
  const std::vector<std::string>& requested() const override {
    return client_ ? client_->requested() : requested_;
  }

 private:
  void load() {
    if (auto create = loadModule<HttpModuleCreate>(kHttpModuleFile, kHttpModuleEntry, error_))
      client_.reset(create(post_));
    if (!client_) {
      if (error_.empty()) error_ = "the HTTP client could not be made";
      std::cerr << "target-zero: " << error_ << std::endl;
    }
  }

  HttpPost post_;
  std::unique_ptr<Http> client_;
  std::string error_;
  std::vector<std::string> requested_;
};

}  // namespace

std::unique_ptr<desktop::Platform> openWindow(const desktop::Options& o, std::string& error) {
#ifdef TZ_HAVE_DESKTOP
  auto open = loadModule<desktop::ModuleOpen>(desktop::kModuleFile, desktop::kModuleEntry, error);
  return std::unique_ptr<desktop::Platform>(open ? open(o, error) : nullptr);
#else
  (void)o;
  error = "this build has no window";
  return nullptr;
#endif
}

std::unique_ptr<Http> makeHttp(HttpPost post) { return std::make_unique<LoadedHttp>(std::move(post)); }

}  // namespace tz
