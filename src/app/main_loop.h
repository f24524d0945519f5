#pragma once
#include <functional>

namespace tz {

// Runs step once a frame until it returns false, then returns finish()'s exit code.
// A browser page cannot block: there the frames come from the page's animation loop,
// runMainLoop does not return, and the program exits with finish()'s code.
int runMainLoop(std::function<bool()> step, std::function<int()> finish);

}  // namespace tz
