// target-zero: plays the game in a window, or headless for tests and automated play.
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <iostream>
#include <memory>
#include <new>

#include "app/autoplay.h"
#include "app/dump.h"
#include "app/game.h"
#include "app/main_loop.h"
#include "app/options.h"
#include "app/replay.h"
#include "app/runner.h"
#include "backends/desktop/desktop.h"
#include "engine/scene_loader.h"
#include "engine/scene_service.h"

// Counts the allocations of each thread, for --bench: the malloc family as well, since the
// navigation build, the C libraries and the GL driver allocate through malloc. operator new
// goes through malloc, so each block counts once.
// The replacements below pair malloc with free by design; inlined into this file's
// callers, g++ takes them for a mismatch of new and free.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
namespace {
thread_local long tAllocations = 0;
}  // namespace

// The sanitizers bring their own allocator, and the browser's C library has no __libc_
// entry points to forward to; there only operator new is counted.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__) || defined(__EMSCRIPTEN__)
#define TZ_COUNT_NEW_ONLY 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define TZ_COUNT_NEW_ONLY 1
#endif
#endif

#ifdef TZ_COUNT_NEW_ONLY
#define TZ_COUNT_NEW() ++tAllocations
#else
#define TZ_COUNT_NEW() (void)0
extern "C" {
void* __libc_malloc(std::size_t n);
void* __libc_calloc(std::size_t n, std::size_t size);
void* __libc_realloc(void* p, std::size_t n);
void* __libc_memalign(std::size_t align, std::size_t n);

void* malloc(std::size_t n) noexcept {
  ++tAllocations;
  return __libc_malloc(n);
}
void* calloc(std::size_t n, std::size_t size) noexcept {
  ++tAllocations;
  return __libc_calloc(n, size);
}
// A resize may move the block: it counts as an allocation.
void* realloc(void* p, std::size_t n) noexcept {
  ++tAllocations;
  return __libc_realloc(p, n);
}
void* memalign(std::size_t align, std::size_t n) noexcept {
  ++tAllocations;
  return __libc_memalign(align, n);
}
void* aligned_alloc(std::size_t align, std::size_t n) noexcept {
  ++tAllocations;
  return __libc_memalign(align, n);
}
int posix_memalign(void** out, std::size_t align, std::size_t n) noexcept {
  if (align < sizeof(void*) || (align & (align - 1)) != 0) return EINVAL;
  ++tAllocations;
  void* p = __libc_memalign(align, n);
  if (!p && n) return ENOMEM;
  *out = p;
  return 0;
}
}
#endif

void* operator new(std::size_t n) {
  TZ_COUNT_NEW();
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t n) {
  TZ_COUNT_NEW();
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
// Over-aligned blocks (sequence frames) count as well.
void* operator new(std::size_t n, std::align_val_t a) {
  TZ_COUNT_NEW();
  const std::size_t al = static_cast<std::size_t>(a);
  if (void* p = std::aligned_alloc(al, (n + al - 1) / al * al)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t n, std::align_val_t a) { return operator new(n, a); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
// The nothrow forms too: left to the runtime they would pair its allocator with this
// free, which sanitizers report as a mismatch.
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
  TZ_COUNT_NEW();
  return std::malloc(n ? n : 1);
}
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept {
  TZ_COUNT_NEW();
  return std::malloc(n ? n : 1);
}
void* operator new(std::size_t n, std::align_val_t a, const std::nothrow_t&) noexcept {
  TZ_COUNT_NEW();
  const std::size_t al = static_cast<std::size_t>(a);
  return std::aligned_alloc(al, (n + al - 1) / al * al);
}
void* operator new[](std::size_t n, std::align_val_t a, const std::nothrow_t& t) noexcept {
  return operator new(n, a, t);
}
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace {

// Finds the resident size in the process status that Linux provides; stol skips the padding and
// stops before the unit. Gives 0 where the file or the line is absent.
long residentKb() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
  return 0;
}

void printBenchFigures(tz::Game& game) {
  const auto f = game.frameFigures();
  std::cout << std::fixed << std::setprecision(1) << "frames " << f.frames
            << ", game logic per frame: median " << f.medianUs << " us, p99 " << f.p99Us << " us, max "
            << f.maxUs << " us (frame " << f.maxFrame << ")\n"
            << std::setprecision(2) << "allocations per frame " << f.allocsPerFrame << " (second half "
            << std::setprecision(3) << f.steadyAllocsPerFrame << ", " << f.steadyAllocs << " in "
            << f.steadyFrames << " frames from frame " << f.steadyFrom << "), resident "
            << residentKb() / 1024 << " MB\n"
            << std::defaultfloat;
  if (!f.steadyAllocFrames.empty()) {
    std::cout << "second-half frames that allocated:";
    for (int i : f.steadyAllocFrames) std::cout << ' ' << i;
    std::cout << '\n';
  }
  if (auto* p = game.platform()) {
    const auto w = p->figures();
    std::cout << "allocations counted: game logic and the renderer's own work; the GL driver's, made "
                 "while the GL calls run, apart: "
              << std::fixed << std::setprecision(1) << f.steadyGlAllocsPerFrame << std::defaultfloat
              << std::setprecision(3) << " per frame in the second half; the buffer swap left out\n";
    std::cout << "renderer " << w.rendererMs << " ms (own share " << w.rendererPrepMs << " ms) for "
              << w.objects << " objects, first frame after " << w.firstFrameMs << " ms\n";
  }
}

// A file the run will write at its end: its folder must exist and it must not be one.
std::string unwritable(const std::string& file, const char* what) {
  namespace fs = std::filesystem;
  // With an error code the checks report a failed query as false instead of throwing, which
  // matters because main calls this outside its try block.
  std::error_code ec;
  fs::path p(file);
  if (fs::is_directory(p, ec))
    return std::string("cannot write the ") + what + " " + file + ": it is a folder";
  // A bare name such as "run.txt" has an empty parent path, which stands for the current folder.
  fs::path dir = p.parent_path().empty() ? fs::path(".") : p.parent_path();
  if (!fs::is_directory(dir, ec))
    return std::string("cannot write the ") + what + " " + file + ": no folder " + dir.string();
  return "";
}

}  // namespace

int main(int argc, char** argv) {
  std::string error;
  auto opts = tz::parseOptions(argc, argv, error);
  if (!opts) {
    if (error == "help") {
      std::cout << tz::usageText();
      return 0;
    }
    std::cerr << "target-zero: " << error << "\n" << tz::usageText();
    return 2;
  }
  for (auto [file, what] : {std::pair{&opts->dump, "dump"}, std::pair{&opts->record, "recording"}}) {
    if (file->empty()) continue;
    if (auto e = unwritable(*file, what); !e.empty()) {
      std::cerr << "target-zero: " << e << "\n";
      return 2;
    }
  }
  try {
    if (!opts->replay.empty()) return tz::runReplay(*opts);
    std::unique_ptr<tz::ReplayRecorder> recorder;
    std::string recordError;
    auto beforeStart = [&](tz::Prefs& store) {
      if (opts->record.empty()) return;
      recorder = std::make_unique<tz::ReplayRecorder>(opts->record);
      const bool scripted = opts->headless || !opts->script.empty();
      if (!recorder->start(*opts, scripted, store, recordError)) throw std::runtime_error(recordError);
    };
    tz::Game game(*opts, beforeStart);
    game.allocationCount = [] { return tAllocations; };
    if (recorder) {
      game.setTape(recorder.get(), recorder.get());
      game.onCommand = [&](const std::string& line) { recorder->command(line); };
    }
    std::string lastScene;
    // Without a script or bot, the headless game reports the scene flow.
    auto reportScenes = [&] {
      const std::string& now = game.world().scenes().currentName();
      if (now != lastScene) {
        std::cout << "frame " << game.world().clock().frame() << ": scene " << now << std::endl;
        lastScene = now;
      }
    };
    if (opts->headless && opts->script.empty() && !opts->autoplay) game.beforeFrame.push_back(reportScenes);
    int failures = 0;
    // What the run does once its frames are over; its exit code.
    auto finish = [&]() -> int {
      if (opts->bench) printBenchFigures(game);
      if (!opts->dump.empty() && !tz::writeDump(game, opts->dump)) {
        std::cerr << "target-zero: cannot write the dump " << opts->dump << "\n";
        return 2;
      }
      if (!opts->screenshot.empty()) {
        if (!game.platform()) {
          std::cerr << "target-zero: --screenshot needs a window\n";
          return 2;
        }
        if (!game.platform()->screenshot(opts->screenshot)) {
          std::cerr << "target-zero: cannot write the screenshot " << opts->screenshot << "\n";
          return 2;
        }
      }
      if (recorder && !recorder->finish(game.world())) {
        std::cerr << "target-zero: cannot write the recording " << opts->record << "\n";
        return 2;
      }
      if (!game.close()) {
        std::cerr << "target-zero: the store could not be saved at quit: " << game.storeError() << "\n";
        return 2;
      }
      return failures > 0 ? 1 : 0;
    };
    if (opts->autoplay && opts->script.empty()) {
      tz::Autoplay::Kind kind = tz::Autoplay::Kind::Default;
      tz::Autoplay::kindFromName(opts->bot, kind);
      game.bot().setKind(kind, opts->seed);
      failures = tz::runAutoplay(game, *opts->autoplay);
    } else if (!opts->script.empty()) {
      tz::Runner runner(game, opts->script);
      runner.onCommand = game.onCommand;
      runner.parse();
      failures = runner.run();
      runner.runFrames(opts->frames);
    } else if (opts->headless) {
      for (int i = 0; i < opts->frames && game.step(); ++i) {
      }
      reportScenes();
    } else {
      // A window plays until it is closed, or for --frames N when given.
      int i = 0;
      return tz::runMainLoop([&] { return (opts->frames == 0 || i++ < opts->frames) && game.step(); },
                             finish);
    }
    return finish();
  } catch (const tz::ScriptError& e) {
    std::cerr << "target-zero: " << e.what() << "\n";
    return 2;
  } catch (const tz::SceneError& e) {
    std::cerr << "target-zero: " << e.what() << "\n";
    return 2;
  } catch (const std::exception& e) {
    std::cerr << "target-zero: " << e.what() << "\n";
    return 2;
  }
}
