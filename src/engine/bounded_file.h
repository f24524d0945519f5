#pragma once
// Reading a whole file that the game did not write itself (scenes, settings, scripts,
// recordings, the store, assets) within a size cap, so no input can grow without bound
// or block the start: a FIFO or a device where a file should be is refused at once.
#include <cstddef>
#include <string>

namespace tz {

// Fills `out` with the file's bytes. On failure returns false and sets `error` to one
// line naming the path and the reason; `what` names the kind of file ("script").
bool readBoundedFile(const std::string& path, std::size_t maxBytes, std::string& out, std::string& error,
                     const char* what = "file");
// "8 MiB", "300 bytes": a cap as messages give it.
std::string sizeText(std::size_t bytes);

// The reason alone for a path that is not a readable regular file (empty when it is one),
// checked without opening anything that could block.
std::string notARegularFile(const std::string& path);

}  // namespace tz
