#include "frameworks/shooter/shot_fx.h"

#include <cmath>

#include "engine/environment.h"
#include "engine/render.h"
#include "engine/world.h"

namespace tz::shooter {
namespace {

GameObject* makeItem(World& w, GameObject* root, const char* name, const char* mesh, vec3 scale, Color c) {
  GameObject* o = w.createObject(name, root);
  o->setLocalScale(scale);
  o->layer = 2;  // never in the way of a ray
  auto* mr = o->addComponent<MeshRenderer>();
  mr->mesh = mesh;
  mr->castShadows = false;
  mr->material().color = c;
  o->setActive(false);
  return o;
}

constexpr double kSparkLife = 0.12, kFlashLife = 0.05, kTracerLife = 0.04, kCasingLife = 0.7;
constexpr float kGravity = 9.81f;
constexpr float kTracerWidth = 0.012f;

}  // namespace

namespace {
ShotFx::Item itemOf(GameObject* o) {
  ShotFx::Item it;
  it.o = o;
  return it;
}
}  // namespace

void ShotFx::build(World& w) {
  world_ = &w;
  root_ = w.createObject("ShotEffects");
  for (int i = 0; i < kHoles; ++i)
    holes_.push_back(
        itemOf(makeItem(w, root_, "BulletHole", "box", {0.045f, 0.045f, 0.004f}, {0.05f, 0.045f, 0.04f, 1})));
  for (int i = 0; i < kSparks; ++i)
    sparks_.push_back(itemOf(makeItem(w, root_, "Spark", "box", vec3(0.018f), {1, 0.85f, 0.35f, 1})));
  for (int i = 0; i < kFlashes; ++i) {
    GameObject* o = makeItem(w, root_, "MuzzleFlash", "sphere", {0.07f, 0.07f, 0.14f}, {1, 0.9f, 0.5f, 1});
    // The flash lights what is around it for its few frames (seen at dusk and night).
    auto* light = o->addComponent<PointLight>();
    light->color = {1, 0.78f, 0.42f, 1};
    light->intensity = 2.5f;
    light->range = 7;
    flashes_.push_back(itemOf(o));
  }
  for (int i = 0; i < kTracers; ++i)
    tracers_.push_back(itemOf(makeItem(w, root_, "Tracer", "box", vec3(kTracerWidth), {1, 0.9f, 0.55f, 1})));
  // Brass; the cylinder primitive is two units high along its y.
  for (int i = 0; i < kCasings; ++i)
    casings_.push_back(
        itemOf(makeItem(w, root_, "Casing", "cylinder", vec3(0.01f), {0.85f, 0.66f, 0.25f, 1})));
}

// A linear congruential step that relies on unsigned wrap-around. The low bits of such a sequence
// repeat soon, so the top 24 are used; a float holds them exactly, which keeps the fraction below
// 1.
float ShotFx::jitter(float lo, float hi) {
  seed_ = seed_ * 1664525u + 1013904223u;
  return lo + (hi - lo) * float(seed_ >> 8) / float(1u << 24);
}

// Hands out the oldest item even if it is still showing: with 24 sparks and 4 per impact, a
// seventh impact takes over the sparks of the first. The pool must not be empty, as its size is
// the divisor.
ShotFx::Item& ShotFx::next(std::vector<Item>& pool, size_t& at) {
  Item& it = pool[at];
  at = (at + 1) % pool.size();
  return it;
}

void ShotFx::hole(vec3 point, vec3 normal) {
  if (!root_ || !alive(root_)) return;
  Item& it = next(holes_, holeAt_);
  // Lifted along the normal so the thin box is not buried in the surface.
  it.o->setPosition(point + normal * 0.004f);
  // The up direction must not be parallel to the view direction, so a floor or ceiling (normal.y
  // near 1 or -1) uses kForward instead.
  it.o->setRotation(lookRotation(-normal, std::abs(normal.y) > 0.9f ? kForward : kUp));
  it.o->setActive(true);
}

void ShotFx::impact(vec3 point, vec3 normal) {
  if (!root_ || !alive(root_)) return;
  const vec3 side =
      glm::normalize(std::abs(normal.y) > 0.9f ? glm::cross(normal, kForward) : glm::cross(normal, kUp));
  const vec3 other = glm::cross(normal, side);
  for (int i = 0; i < kSparksPerImpact; ++i) {
    Item& it = next(sparks_, sparkAt_);
    it.o->setPosition(point + normal * 0.02f);
    // One draw a statement: the order of a sum's operands is the compiler's choice.
    const float out = jitter(1.5f, 3.5f);
    const float across = jitter(-2, 2);
    const float along = jitter(-2, 2);
    it.velocity = normal * out + side * across + other * along;
    it.o->setActive(true);
    it.until = world_->clock().gameTime() + kSparkLife;
  }
}

void ShotFx::flash(vec3 point, quat rotation) {
  if (!root_ || !alive(root_)) return;
  Item& it = next(flashes_, flashAt_);
  // Centred a little ahead of the muzzle, as the flame leaves it.
  it.o->setPosition(point + rotation * kForward * 0.06f);
  it.o->setRotation(rotation);
  it.o->setActive(true);
  it.until = world_->clock().gameTime() + kFlashLife;
}

void ShotFx::tracer(vec3 from, vec3 to) {
  if (!root_ || !alive(root_)) return;
  const vec3 d = to - from;
  const float len = glm::length(d);
  if (len < 0.05f) return;
  Item& it = next(tracers_, tracerAt_);
  it.o->setPosition(from + d * 0.5f);
  it.o->setRotation(lookRotation(d, std::abs(d.y / len) > 0.99f ? kForward : kUp));
  it.o->setLocalScale(vec3(kTracerWidth, kTracerWidth, len));
  it.o->setActive(true);
  it.until = world_->clock().gameTime() + kTracerLife;
}

void ShotFx::casing(vec3 port, quat weapon, vec2 size) {
  if (!root_ || !alive(root_)) return;
  Item& it = next(casings_, casingAt_);
  const vec3 right = weapon * kRight, up = weapon * kUp, fwd = weapon * kForward;
  it.o->setPosition(port);
  // Lying across the weapon as it leaves the ejection port.
  it.o->setRotation(weapon * quatFromEuler({0, 0, 90}));
  it.o->setLocalScale(vec3(size.x, size.y * 0.5f, size.x));
  // Out to the side and ahead, away from a camera over the shoulder.
  // One draw a statement, as in impact().
  const float outward = jitter(1.2f, 1.8f);
  const float upward = jitter(0.8f, 1.2f);
  const float ahead = jitter(0.6f, 1.0f);
  it.velocity = right * outward + up * upward + fwd * ahead;
  const float spinX = jitter(-900, 900);
  const float spinZ = jitter(-900, 900);
  it.spin = vec3(spinX, 0, spinZ);
  it.o->setActive(true);
  it.until = world_->clock().gameTime() + kCasingLife;
}

void ShotFx::tick(double now, float dt, vec3 eye) {
  constexpr float kNearEye = 0.5f;  // a casing this close to the lens would fill the view
  if (!root_ || !alive(root_)) return;
  for (auto* pool : {&sparks_, &flashes_, &tracers_, &casings_})
    for (Item& it : *pool) {
      if (!it.o->activeSelf()) continue;
      if (now >= it.until || glm::distance(it.o->position(), eye) < kNearEye) {
        it.o->setActive(false);
        continue;
      }
      if (dt <= 0 || it.velocity == vec3(0)) continue;
      it.velocity.y -= kGravity * dt;
      it.o->setPosition(it.o->position() + it.velocity * dt);
      if (it.spin != vec3(0)) it.o->setLocalRotation(it.o->localRotation() * it.turn(it.spin * dt));
    }
}

}  // namespace tz::shooter
