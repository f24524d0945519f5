#include <emscripten.h>

#include "app/main_loop.h"

namespace tz {

namespace {
struct Loop {
  std::function<bool()> step;
  std::function<int()> finish;
};
}  // namespace

int runMainLoop(std::function<bool()> step, std::function<int()> finish) {
  // The caller's frame stays as it is (the loop only unwinds the JavaScript stack), so
  // what step and finish refer to lives on.
  auto* loop = new Loop{std::move(step), std::move(finish)};
  emscripten_set_main_loop_arg(
      [](void* arg) {
        auto* l = static_cast<Loop*>(arg);
        static bool first = true;
        const bool more = l->step();
        // The page's start-up figure (after navigation) is read from here by its tests.
        if (first) EM_ASM(Module.firstFrameMs = performance.now());
        first = false;
        if (more) return;
        emscripten_cancel_main_loop();
        const int code = l->finish();
        emscripten_force_exit(code);
      },
      loop, 0, 1);
  return 0;  // not reached
}

}  // namespace tz
