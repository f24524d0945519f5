/*
 * Carries display settings between the stored preferences and the window. A report from the window
 * is saved first, and the request is then rebuilt from the preferences, so a change made at the
 * window is not undone by an outdated request.
 */
#include "frontend/display_settings.h"

#include "engine/prefs.h"
#include "engine/registry.h"
#include "engine/world.h"
#include "state/platform_keys.h"
#include "state/platform_settings.h"

namespace tz {

static Registrar<DisplaySettings> reg("DisplaySettings");

namespace pk = platform_keys;

void DisplaySettings::create() { refresh(); }

void DisplaySettings::update() {
  Prefs& p = world().prefs();
  if (report) {
    if (settingValue(p, pk::kFullscreen) != int(report->fullscreen))
      p.set(pk::kFullscreen, int(report->fullscreen));
    // A full-screen size is not stored, so the last windowed size is kept; zero sizes are ignored
    // too.
    if (!report->fullscreen && report->w > 0 && report->h > 0 &&
        (p.get(pk::kWindowWidth) != report->w || p.get(pk::kWindowHeight) != report->h)) {
      p.set(pk::kWindowWidth, report->w);
      p.set(pk::kWindowHeight, report->h);
    }
    // Cleared so that each report is applied once and cannot override a later change of the
    // preferences.
    report.reset();
  }
  refresh();
}

void DisplaySettings::refresh() {
  const Prefs& p = world().prefs();
  request.fullscreen = settingValue(p, pk::kFullscreen) == 1;
  request.vsync = settingValue(p, pk::kVsync) == 1;
  request.frameCap = settingValue(p, pk::kFrameCap);
  request.shadows = settingValue(p, pk::kShadows) == 1;
  request.renderScale = settingValue(p, pk::kResolutionScale);
  const int touch = settingValue(p, pk::kTouchControls);
  request.touch = touch == 1   ? WindowRequest::Touch::On
                  : touch == 2 ? WindowRequest::Touch::Off
                               : WindowRequest::Touch::Auto;
  request.windowW = p.get(pk::kWindowWidth);
  request.windowH = p.get(pk::kWindowHeight);
}

}  // namespace tz
