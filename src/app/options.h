#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tz {

// The command line (see README).
struct Options {
  bool headless = false;
  std::string dataDir;  // empty: the user's data folder
  uint64_t seed = 1;
  std::vector<std::string> settings;  // laid over the built-in settings, in order
  std::string script;
  int frames = 0;
  std::string dump;
  std::string assets;  // empty: next to the binary, else the build's
  int width = 1280, height = 720;
  std::string screenshot;
  std::optional<int> autoplay;  // level to play with the bot
  std::string bot = "default";  // which bot: "default" or "human" (human limits)
  bool bench = false;           // print frame-time figures at the end
  std::string record, replay;   // write a replay of the run; play one back
  int scripted = -1;            // -1: a script or headless drives the run; 0/1: as a replay says
};

// Parses argv; on a usage error returns nullopt and sets error.
std::optional<Options> parseOptions(int argc, char** argv, std::string& error);
const char* usageText();

}  // namespace tz
