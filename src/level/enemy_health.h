#pragma once
#include <string>
#include <vector>

#include "engine/component.h"
#include "engine/math.h"
#include "engine/object.h"
#include "engine/physics/physics.h"

namespace tz {

class Slider;

// Shared body of the sixteen damage receivers: each member only fixes its slot, its
// amount per hit and whether it pushes.
class EnemyDamageReceiver : public Component {
 public:
  // Called by the shot hook; location, direction and damage are accepted and unused:
  // the amount per hit is the member's own.
  virtual void takeDamage(vec3 location, vec3 direction, float damage);
  virtual int slot() const = 0;
  virtual float amount() const = 0;

 protected:
  virtual void push() {}
};

// Impulse (0, 2 thrust, 2 thrust) in world axes; nothing without a body.
void pushBody(Rigidbody* rb, float thrust);

// A member that also throws its body along world up and forward at each hit.
template <int Slot, int Amount>
class EnemyDamageReceiverSlot : public EnemyDamageReceiver {
 public:
  static void describe(auto& b) { b.field("thrust", &EnemyDamageReceiverSlot::thrust); }
  float thrust = 50000;
  Rigidbody* rb = nullptr;

  void create() override { rb = gameObject().template getComponent<Rigidbody>(); }
  int slot() const override { return Slot; }
  float amount() const override { return float(Amount); }

 protected:
  void push() override { pushBody(rb, thrust); }
};

class HealthManager : public EnemyDamageReceiverSlot<0, 50> {};
// Slot 1 has no push, no body and no creation step.
class HealthManager1 : public EnemyDamageReceiver {
 public:
  static void describe(auto&) {}
  int slot() const override { return 1; }
  float amount() const override { return 60; }
};
class HealthManager2 : public EnemyDamageReceiverSlot<2, 40> {};
class HealthManager3 : public EnemyDamageReceiverSlot<3, 50> {};
class HealthManager4 : public EnemyDamageReceiverSlot<4, 50> {};
class HealthManager5 : public EnemyDamageReceiverSlot<5, 60> {};
class HealthManager6 : public EnemyDamageReceiverSlot<6, 30> {};
class HealthManager7 : public EnemyDamageReceiverSlot<7, 20> {};
class HealthManager8 : public EnemyDamageReceiverSlot<8, 60> {};
class HealthManager9 : public EnemyDamageReceiverSlot<9, 34> {};
class HealthManager10 : public EnemyDamageReceiverSlot<10, 50> {};
class HealthManager11 : public EnemyDamageReceiverSlot<11, 10> {};
class HealthManager12 : public EnemyDamageReceiverSlot<12, 10> {};
class HealthManager13 : public EnemyDamageReceiverSlot<13, 10> {};
class HealthManager14 : public EnemyDamageReceiverSlot<14, 10> {};
class HealthManager15 : public EnemyDamageReceiverSlot<15, 8> {};

// Shared body of the sixteen enemy health displays.
class EnemyHealthDisplay : public Component {
 public:
  Slider* healthBar = nullptr;
  GameObject* aiScripts = nullptr;
  bool oneTime = true;

  void create() override;
  void update() override;
  void damagePlayer();
  virtual int slot() const = 0;

 protected:
  void destroyed();
  bool reportedMissing_ = false;
};

template <int Slot>
class EnemyHealthDisplaySlot : public EnemyHealthDisplay {
 public:
  static void describe(auto& b) {
    b.field("healthBar", &EnemyHealthDisplay::healthBar)
        .field("aiscripts", &EnemyHealthDisplay::aiScripts)
        .field("onetime", &EnemyHealthDisplay::oneTime)
        .op("DamagePlayer", &EnemyHealthDisplay::damagePlayer)
        .op("destroyedd", &EnemyHealthDisplaySlot::destroyed);
  }
  int slot() const override { return Slot; }
};

class localhealthenemy : public EnemyHealthDisplaySlot<0> {};
class localhealthenemy1 : public EnemyHealthDisplaySlot<1> {};
class localhealthenemy2 : public EnemyHealthDisplaySlot<2> {};
class localhealthenemy3 : public EnemyHealthDisplaySlot<3> {};
class localhealthenemy4 : public EnemyHealthDisplaySlot<4> {};
class localhealthenemy5 : public EnemyHealthDisplaySlot<5> {};
class localhealthenemy6 : public EnemyHealthDisplaySlot<6> {};
class localhealthenemy7 : public EnemyHealthDisplaySlot<7> {};
class localhealthenemy8 : public EnemyHealthDisplaySlot<8> {};
class localhealthenemy9 : public EnemyHealthDisplaySlot<9> {};
class localhealthenemy10 : public EnemyHealthDisplaySlot<10> {};
class localhealthenemy11 : public EnemyHealthDisplaySlot<11> {};
class localhealthenemy12 : public EnemyHealthDisplaySlot<12> {};
class localhealthenemy13 : public EnemyHealthDisplaySlot<13> {};
class localhealthenemy14 : public EnemyHealthDisplaySlot<14> {};
class localhealthenemy15 : public EnemyHealthDisplaySlot<15> {};

// Marks an object as an enemy for the closest-enemy finder. The markers keep a list of
// themselves per world, so the finders that run every step need not search the scene.
class Enemy : public Component {
 public:
  static void describe(auto&) {}
  void create() override;
  void onDestroy() override;
  // Every created marker not yet removed, in creation order; some may be on objects
  // that are inactive or being destroyed now.
  static const std::vector<Enemy*>& all(World& w);
  // Active, and not being destroyed: what a scene search would find.
  bool findable() const { return !gameObject().destroyed() && gameObject().activeInHierarchy(); }
};

// Carried by the death figures; nothing looks for it.
class deathhh : public Component {
 public:
  static void describe(auto&) {}
};

}  // namespace tz
