#pragma once

// Scene names the game's code loads or tests.
namespace tz::scenes {
inline constexpr const char* kSplash = "Splash";
inline constexpr const char* kMainMenuFinal = "MainMenuFinal";
inline constexpr const char* kMainMenu = "MainMenu";
inline constexpr const char* kGamePlay = "GamePlay";
inline constexpr const char* kCarSelection = "CarSelection";
inline constexpr const char* kLevels = "Levels";
}  // namespace tz::scenes
