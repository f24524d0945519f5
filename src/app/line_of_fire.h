#pragma once
#include "engine/math.h"

namespace tz {

class GameObject;
class World;
namespace shooter {
class OrbitCamera;
}

// Shots leave the camera, which sits beside the player: a crate at the shoulder can block
// them while the head sees past it. True when a shot through the crosshair, the view
// turned (with these camera offsets) to one of the enemy's points, would reach the enemy;
// point and lens are that point and where the camera would be.
bool lineOfFire(World& w, shooter::OrbitCamera& cam, vec3 pivot, vec3 camOffset, float pitchSwing,
                const GameObject& enemy, uint32_t shotMask, vec3& point, vec3& lens);

}  // namespace tz
