#include "frameworks/enemy_ai/projectiles.h"

#include <algorithm>

#include "engine/registry.h"
#include "engine/render.h"
#include "engine/world.h"
#include "frameworks/enemy_ai/damage.h"
#include "frameworks/enemy_ai/hooks.h"

namespace tz::ai {

static Registrar<AIProjectiles> reg("AIProjectiles");

namespace {
// The pool that of() hands out, kept so a shot does not search the scene for it.
struct PoolSlot : System {
  explicit PoolSlot(World&) {}
  AIProjectiles* pool = nullptr;
};
}  // namespace

AIProjectiles& AIProjectiles::of(World& w) {
  AIProjectiles*& slot = w.system<PoolSlot>().pool;
  // The search runs only when the kept pool went away or inactive, as a scene change does.
  if (slot && !slot->gameObject().destroyed() && slot->gameObject().activeInHierarchy()) return *slot;
  if ((slot = w.findComponent<AIProjectiles>())) return *slot;
  GameObject* o = w.createObject("AI Projectiles");
  slot = o->addComponent<AIProjectiles>();
  slot->ensurePool();
  return *slot;
}

void AIProjectiles::prepare(World& w) {
  AIProjectiles*& slot = w.system<PoolSlot>().pool;
  if (!slot) slot = w.findComponent<AIProjectiles>();
}

void AIProjectiles::ensurePool() {
  if (!pool_.empty()) return;
  pool_.resize(size_t(std::max(capacity, 1)));
  // Room for the ignored tags of a shot's profile, copied in at its first step.
  filter_.ignoreTags.reserve(8);
  physics_ = &world().system<PhysicsWorld>();
  hooks_ = &Hooks::of(world());
  for (int i = 0; i < tracers; ++i) {
    GameObject* t = world().createObject("Tracer" + std::to_string(i), &gameObject());
    t->setLocalScale(vec3(0.06f, 0.06f, 0.9f));
    auto* mr = t->addComponent<MeshRenderer>();
    mr->mesh = "box";
    mr->castShadows = false;
    mr->visible = false;
    mr->material().color = Color{1.0f, 0.85f, 0.3f, 1};
    tracerObjects_.push_back(t);
    tracerRenderers_.push_back(mr);
  }
}

void AIProjectiles::create() { ensurePool(); }

void AIProjectiles::onDestroy() {
  pool_.clear();
  live_ = 0;
  if (auto* s = world().findSystem<PoolSlot>(); s && s->pool == this) s->pool = nullptr;
}

void AIProjectiles::fire(GameObject* shooter, vec3 origin, vec3 direction,
                         std::shared_ptr<const ProjectileProfile> profile) {
  ensurePool();
  if (!profile || glm::length(direction) < 1e-6f) return;
  // A full pool recycles its oldest slot: the ring order is the firing order.
  Projectile& p = pool_[next_];
  next_ = (next_ + 1) % pool_.size();
  if (!p.live) ++live_;
  p.pos = p.prev = origin;
  p.vel = glm::normalize(direction) * profile->speed;
  p.life = profile->startLife;
  p.timeLeft = profile->lifetime;
  p.shooter = shooter;
  p.passed = nullptr;
  p.serial = ++serial_;
  p.profile = std::move(profile);
  p.live = true;
}

void AIProjectiles::update() {
  step(float(world().clock().deltaTime()));
  showTracers();
}

void AIProjectiles::step(float dt) {
  if (dt <= 0 || live_ == 0) return;
  physics_->syncTransforms();
  for (Projectile& p : pool_)
    if (p.live) stepOne(p, dt);
}

void AIProjectiles::stepOne(Projectile& p, float dt) {
  p.timeLeft -= dt;
  if (p.timeLeft <= 0 || p.pos.y < -50) {
    p.live = false;
    p.profile.reset();
    --live_;
    return;
  }
  const ProjectileProfile& prof = *p.profile;
  p.prev = p.pos;
  p.pos += p.vel * dt;
  const float speed = glm::length(p.vel);
  const vec3 dir = speed > 0 ? p.vel / speed : vec3(0, 0, 1);

  // Profiles never change once made; holding the last one keeps its address from being reused.
  if (filterProfile_ != p.profile) {
    filter_.ignoreTags = prof.ignoreTags;
    filterProfile_ = p.profile;
  }
  filter_.ignore.clear();
  if (p.shooter) filter_.ignore.push_back(p.shooter);
  if (p.passed) filter_.ignore.push_back(p.passed);

  // From the previous position to just ahead of the current one.
  RayHit hit;
  if (!physics_->raycast(p.prev, dir, speed * dt + prof.ahead, hit, prof.layerMask, false, &filter_)) return;
  ++hits_;

  // The framework's hit: damage to the hit object, a push of its body, the projectile to the hit point.
  if (auto* target = hit.object->getComponent<Damageable>())
    target->applyDamage(Damage{prof.damage, hit.point, dir, p.shooter});
  if (hit.rigidbody && prof.pushForce > 0) hit.rigidbody->addForce(dir * prof.pushForce, ForceMode::Impulse);
  p.pos = hit.point;

  if (!prof.destroyOnContact) {
    p.passed = hit.object;
    return;
  }
  if (!prof.bulletLife) {
    p.live = false;
    p.profile.reset();
    --live_;
    return;
  }

  float loss = prof.defaultLoss;
  auto outcome = prof.defaultOutcome;
  for (size_t i = 0; i < prof.surfaceTags.size(); ++i)
    if (prof.surfaceTags[i] == hit.object->tag) {
      if (i < prof.surfaceLoss.size()) loss = prof.surfaceLoss[i];
      if (i < prof.surfaceOutcome.size()) outcome = BulletOutcome(prof.surfaceOutcome[i]);
      break;
    }
  p.life -= loss;
  if (p.life <= 0) outcome = BulletOutcome::Destroy;
  switch (outcome) {
    case BulletOutcome::PassThrough:
      p.passed = hit.object;
      break;
    case BulletOutcome::Ricochet: {
      const vec3 n = glm::length(hit.normal) > 0 ? hit.normal : -dir;
      p.vel = glm::reflect(p.vel, n) * prof.ricochetSpeedFactor;
      p.pos = hit.point + n * 0.02f;
      p.passed = nullptr;
      break;
    }
    case BulletOutcome::Destroy:
      p.live = false;
      --live_;
      break;
  }

  // Game hook: every such contact, whatever was hit.
  if (hooks_->projectileContact)
    hooks_->projectileContact(ProjectileContact{*hit.object, hit.point, p.shooter});
  if (!p.live) p.profile.reset();
}

void AIProjectiles::showTracers() {
  size_t t = 0;
  if (live_ > 0)
    for (const Projectile& p : pool_) {
      if (t == tracerObjects_.size()) break;
      if (!p.live) continue;
      GameObject* o = tracerObjects_[t];
      const float speed = glm::length(p.vel);
      o->setPosition(p.pos);
      if (speed > 0) o->setRotation(lookRotation(p.vel / speed));
      tracerRenderers_[t]->visible = true;
      ++t;
    }
  for (; t < tracerRenderers_.size(); ++t) tracerRenderers_[t]->visible = false;
}

}  // namespace tz::ai
