#include "app/line_of_fire.h"

#include <algorithm>

#include "engine/physics/physics.h"
#include "engine/portable_math.h"
#include "engine/world.h"
#include "frameworks/shooter/orbit_camera.h"

namespace tz {

bool lineOfFire(World& w, shooter::OrbitCamera& cam, vec3 pivot, vec3 camOffset, float pitchSwing,
                const GameObject& enemy, uint32_t shotMask, vec3& point, vec3& lens) {
  auto& phys = w.system<PhysicsWorld>();
  // Chest first, then the head over a low wall, then the hips beside one.
  for (float h : {1.45f, 1.7f, 1.05f}) {
    const vec3 p = enemy.position() + vec3(0, h, 0);
    // The camera moves as it turns: twice round is close enough at fighting range. Once
    // more to see it settles: by a wall it can swap shoulders back and forth, turned to
    // the point from one shoulder and placed at the other, and then no shot gets there.
    vec3 at = cam.gameObject().position(), last = at;
    for (int i = 0; i < 3; ++i) {
      const vec3 d = p - at;
      const float len = std::max(glm::length(d), 1e-4f);
      last = at;
      at = cam.lensAt(glm::degrees(pmath::atan2(d.x, d.z)),
                      glm::degrees(pmath::asin(std::clamp(d.y / len, -1.0f, 1.0f))), pivot, camOffset,
                      pitchSwing);
    }
    if (glm::distance(at, last) > 0.15f) continue;
    const vec3 d = p - at;
    const float len = glm::length(d);
    if (len < 1e-3f) continue;
    // The shot's own ray: its mask, and nothing left out.
    RayHit hit;
    bool clear = !phys.raycast(at, d / len, len + 0.5f, hit, shotMask);
    for (const GameObject* o = clear ? nullptr : hit.object; o && !clear; o = o->parent())
      clear = o == &enemy;
    if (clear) {
      point = p;
      lens = at;
      return true;
    }
  }
  return false;
}

}  // namespace tz
