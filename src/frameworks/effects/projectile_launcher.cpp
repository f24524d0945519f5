#include "frameworks/effects/projectile_launcher.h"

#include <algorithm>

#include "engine/registry.h"
#include "engine/world.h"

namespace tz {

static Registrar<ProjectileLauncher> reg("ProjectileLauncher");

namespace {
constexpr float kGravity = 9.81f;
constexpr float kPressed = 0.5f;
}  // namespace

ProjectileLauncher::Visual ProjectileLauncher::makeVisual(const std::string& name, const std::string& mesh,
                                                          vec3 scale, Color color, GameObject* parent) {
  Visual v;
  v.object = world().createObject(name, parent);
  v.object->setLocalScale(scale);
  v.renderer = v.object->addComponent<MeshRenderer>();
  v.renderer->mesh = mesh;
  v.renderer->castShadows = false;
  v.renderer->visible = false;
  v.renderer->material().color = color;
  world().queueCreation(v.object);
  return v;
}

void ProjectileLauncher::create() {
  // At least one of each, since the ring indices in Fire are taken modulo the pool size: a
  // poolSize of 0 gives 1, and 200 gives 64.
  int n = std::clamp(poolSize, 1, 64);
  const std::string base = gameObject().name;
  for (int i = 0; i < n; ++i) {
    projectiles_.push_back(makeVisual(base + "Projectile" + std::to_string(i), "capsule",
                                      {0.05f, 0.05f, 0.5f}, projectileColor, nullptr));
    shells_.push_back(makeVisual(base + "Shell" + std::to_string(i), "cylinder", {0.03f, 0.03f, 0.07f},
                                 shellColor, nullptr));
  }
  // The flash rides on the muzzle.
  flash_ = makeVisual(base + "Flash", "sphere", vec3(0.22f), flashColor, &muzzleObject());
}

// Projectiles and shells are made without a parent and the flash may hang on another object, so
// each is destroyed here by hand.
void ProjectileLauncher::onDestroy() {
  for (auto* pool : {&projectiles_, &shells_})
    for (auto& v : *pool) world().destroy(v.object);
  world().destroy(flash_.object);
}

void ProjectileLauncher::fire() {
  if (projectiles_.empty()) return;  // not created yet
  ++shots_;
  // Game hook: the shake leads the shot, ahead of flash, shell and projectile.
  if (cameraShake && shaker) shaker->shakeCamera();

  GameObject& m = muzzleObject();
  vec3 pos = m.position();
  quat rot = m.rotation();
  vec3 fwd = rot * kForward, right = rot * kRight, up = rot * kUp;

  flash_.life = flashTime;
  flash_.renderer->visible = flashTime > 0;
  // A different roll each shot so repeated flashes don't look stamped.
  flash_.object->setLocalRotation(angleAxis(glm::radians(37.0f * static_cast<float>(shots_)), kForward));

  launch(shells_[nextShell_], pos - fwd * 0.15f, rot, right * 1.8f + up * 1.4f, shellLife);
  nextShell_ = (nextShell_ + 1) % shells_.size();

  launch(projectiles_[nextProjectile_], pos, rot, fwd * projectileSpeed, projectileLife);
  nextProjectile_ = (nextProjectile_ + 1) % projectiles_.size();
}

void ProjectileLauncher::launch(Visual& v, vec3 position, quat rotation, vec3 velocity, float life) {
  v.object->setPosition(position);
  v.object->setRotation(rotation);
  v.velocity = velocity;
  v.life = life;
  v.renderer->visible = life > 0;
}

void ProjectileLauncher::advance(Visual& v, float dt, float gravity) {
  if (v.life <= 0) return;
  v.life -= dt;
  // Negated so that a life that became NaN also ends here instead of flying on forever.
  if (!(v.life > 0)) {
    v.life = 0;
    v.renderer->visible = false;
    return;
  }
  // Velocity changes first and the move uses the new value: an upward speed of 1.4 with a dt of
  // 0.1 drops to 0.419, so the shell rises 0.0419.
  v.velocity.y -= gravity * dt;
  v.object->setPosition(v.object->position() + v.velocity * dt);
}

void ProjectileLauncher::update() {
  if (projectiles_.empty()) return;
  auto dt = static_cast<float>(world().clock().deltaTime());
  if (dt <= 0) return;  // paused: nothing flies and nothing fires

  for (auto& v : projectiles_) advance(v, dt, 0);
  for (auto& v : shells_) advance(v, dt, kGravity);
  if (flash_.life > 0) {
    flash_.life -= dt;
    if (!(flash_.life > 0)) {
      flash_.life = 0;
      flash_.renderer->visible = false;
    }
  }

  bool held = world().input().axisRaw(fireInput) > kPressed;
  if (held && !held_) {
    fire();
    cooldown_ = rapidFireInterval;
  } else if (held && rapidFire) {
    cooldown_ -= dt;
    if (cooldown_ <= 0) {
      fire();
      // At most one shot a frame; after a hitch the missed shots are dropped.
      cooldown_ += rapidFireInterval;
      if (cooldown_ <= 0) cooldown_ = rapidFireInterval;
    }
  }
  held_ = held;
}

}  // namespace tz
