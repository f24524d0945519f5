#pragma once
#include <array>
#include <string_view>

namespace tz::humanoid {

// What every character model of the game carries: the clips the animation controller
// plays and the bones that footsteps and weapons read. The model generator writes them
// and the asset check holds every model to them.
inline constexpr std::array<std::string_view, 10> kClips = {"idle", "walk",   "run", "crouch", "aim",
                                                            "fire", "reload", "hit", "death",  "cover"};
inline constexpr std::array<std::string_view, 7> kBones = {"Hips",      "Spine",    "Head",     "LeftFoot",
                                                           "RightFoot", "LeftHand", "RightHand"};

}  // namespace tz::humanoid
