#include "frameworks/shooter/shot_fx.h"

#include "engine/render.h"
#include "engine/world.h"

namespace tz::shooter {
namespace {

GameObject* makeItem(World& w, GameObject* root, const char* name, const char* mesh, vec3 scale, Color c) {
  GameObject* o = w.createObject(name, root);
  o->localScale = scale;
  o->layer = 2;  // never in the way of a ray
  auto* mr = o->addComponent<MeshRenderer>();
  mr->mesh = mesh;
  mr->castShadows = false;
  mr->material().color = c;
  o->setActive(false);
  return o;
}

constexpr double kSparkLife = 0.08, kFlashLife = 0.05;

}  // namespace

void ShotFx::build(World& w) {
  world_ = &w;
  root_ = w.createObject("ShotEffects");
  for (int i = 0; i < kHoles; ++i)
    holes_.push_back(
        {makeItem(w, root_, "BulletHole", "box", {0.07f, 0.07f, 0.01f}, {0.06f, 0.05f, 0.05f, 1})});
  for (int i = 0; i < kSparks; ++i)
    sparks_.push_back({makeItem(w, root_, "Spark", "sphere", vec3(0.09f), {1, 0.8f, 0.3f, 1})});
  for (int i = 0; i < kFlashes; ++i)
    flashes_.push_back(
        {makeItem(w, root_, "MuzzleFlash", "sphere", {0.12f, 0.12f, 0.22f}, {1, 0.9f, 0.5f, 1})});
}

ShotFx::Item& ShotFx::next(std::vector<Item>& pool, size_t& at) {
  Item& it = pool[at];
  at = (at + 1) % pool.size();
  return it;
}

void ShotFx::hole(vec3 point, vec3 normal) {
  if (!root_ || !alive(root_)) return;
  Item& it = next(holes_, holeAt_);
  it.o->setPosition(point + normal * 0.006f);
  it.o->setRotation(lookRotation(-normal, std::abs(normal.y) > 0.9f ? kForward : kUp));
  it.o->setActive(true);
}

void ShotFx::spark(vec3 point, vec3 normal) {
  if (!root_ || !alive(root_)) return;
  Item& it = next(sparks_, sparkAt_);
  it.o->setPosition(point + normal * 0.05f);
  it.o->setActive(true);
  it.until = world_->clock().gameTime() + kSparkLife;
}

void ShotFx::flash(vec3 point, quat rotation) {
  if (!root_ || !alive(root_)) return;
  Item& it = next(flashes_, flashAt_);
  it.o->setPosition(point);
  it.o->setRotation(rotation);
  it.o->setActive(true);
  it.until = world_->clock().gameTime() + kFlashLife;
}

void ShotFx::tick(double now) {
  if (!root_ || !alive(root_)) return;
  for (auto* pool : {&sparks_, &flashes_})
    for (Item& it : *pool)
      if (it.o->activeSelf() && now >= it.until) it.o->setActive(false);
}

}  // namespace tz::shooter
