#pragma once
#include <string>

namespace tz {

class Game;

// Writes the end-of-run state: scene, frame, time scale, prefs, log and more.
bool writeDump(Game& g, const std::string& file);

}  // namespace tz
