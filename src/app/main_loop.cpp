#include "app/main_loop.h"

namespace tz {

int runMainLoop(std::function<bool()> step, std::function<int()> finish) {
  while (step()) {
  }
  return finish();
}

}  // namespace tz
