#pragma once
#include <SDL.h>

#include "platform/app.h"

namespace tz::desktop {

// Keeps the record and adds the system's effect: the browser or store, SDL's log.
class DesktopApp : public RecordingApp {
 public:
  void openUrl(const std::string& url) override {
    RecordingApp::openUrl(url);
    if (SDL_OpenURL(url.c_str()) != 0)
      SDL_LogWarn(SDL_LOG_CATEGORY_APPLICATION, "cannot open %s: %s", url.c_str(), SDL_GetError());
  }
  void log(const std::string& line) override {
    RecordingApp::log(line);
    SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION, "%s", line.c_str());
  }
};

}  // namespace tz::desktop
