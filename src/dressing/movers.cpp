#include "dressing/movers.h"

#include "engine/registry.h"
#include "engine/world.h"

namespace tz {

static Registrar<CatMove> regCat("CatMove");
static Registrar<liftmove> regLift("liftmove");
static Registrar<Cameramove> regCam("Cameramove");

RunStatic<bool> Cameramove::cameraAt360{false};

void CatMove::update() {
  auto dt = static_cast<float>(world().clock().deltaTime());
  dirX = world().input().axis("Horizontal") * moveSpeed * dt;
  dirY = world().input().axis("Vertical") * moveSpeed * dt;
  vec3 p = gameObject().position();
  gameObject().setPosition({p.x + dirX, p.y + dirY, 0});
}

void liftmove::update() {
  GameObject& o = gameObject();
  vec3 p = o.position();
  // Clamp first, move second: at the far end the object rests one frame's move past it.
  if (p.z <= kTrackStart) o.setPosition({p.x, p.y, kTrackStart});
  // Read again so the far-end test sees the position after the first clamp.
  p = o.position();
  if (p.z >= kTrackEnd) o.setPosition({p.x, p.y, kTrackEnd});
  o.translateLocal(kForward * static_cast<float>(world().clock().deltaTime()));
}

void Cameramove::update() {
  if (!alive(target)) return;
  gameObject().rotateAround(target->position(), kUp, rotationAngle);
  cameraAngle += 10;
  if (cameraAngle >= 360) cameraAt360 = true;
}

}  // namespace tz
