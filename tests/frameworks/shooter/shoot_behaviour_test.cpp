// The player's shooter: aiming fires, the store flags, the receiver order, pick-up.
#include "frameworks/shooter/shoot_behaviour.h"

#include <gtest/gtest.h>

#include "engine/animator.h"
#include "engine/physics/physics.h"
#include "engine/render.h"
#include "frameworks/shooter/aim_behaviour.h"
#include "frameworks/shooter/interactive_weapon.h"
#include "frameworks/shooter/orbit_camera.h"
#include "frameworks/shooter/player_motor.h"
#include "level/enemy_health.h"
#include "support/test_world.h"

using namespace tz;
using namespace tz::shooter;

namespace {

// A floor, the player with camera and a rifle at its feet, and a wall-sized target ahead.
struct Arena : test::TestWorld {
  GameObject* player = nullptr;
  GameObject* target = nullptr;
  AimBehaviour* aim = nullptr;
  ShootBehaviour* shoot = nullptr;
  PlayerMotor* motor = nullptr;
  InteractiveWeapon* rifle = nullptr;
  GameObject* hud = nullptr;
  GameObject* button = nullptr;

  GameObject* box(const std::string& name, vec3 pos, vec3 size, GameObject* parent = nullptr) {
    GameObject* o = w().createObject(name, parent);
    o->setLocalPosition(pos);
    o->addComponent<BoxCollider>()->size = size;
    return o;
  }

  Arena() {
    box("Floor", {0, -0.5f, 0}, {60, 1, 60});
    GameObject* cam = mainCamera();
    auto* orbit = cam->addComponent<OrbitCamera>();
    player = w().createObject("Player");
    player->tag = "Player";
    player->addComponent<CapsuleCollider>()->center = {0, 1, 0};
    player->addComponent<Animator>();
    motor = player->addComponent<PlayerMotor>();
    motor->camera = orbit;
    aim = player->addComponent<AimBehaviour>();
    shoot = player->addComponent<ShootBehaviour>();
    orbit->player = player;

    hud = w().createObject("PickupHUD");
    hud->setActive(false);
    button = w().createObject("PickButton");
    button->setActive(false);
    GameObject* r = w().createObject("Rifle");
    r->setLocalPosition({0, 0.3f, 0.5f});
    rifle = r->addComponent<InteractiveWeapon>();
    rifle->pickupHud = hud;
    rifle->pickButtonNew = button;
    rifle->spread = 0;

    target = box("Target", {0, 1.8f, 10}, {6, 4, 1});
    prefs.setFloat("curHealthenemy", 100);
    prefs.setFloat("curHealthenemy3", 100);
    frames(30);  // past the start-up aim
  }
  void arm() {
    input.setAxis("Pick", 1);
    frames(1);
    input.setAxis("Pick", 0);
    frames(1);
    ASSERT_EQ(shoot->activeWeapon, 1);
  }
  void hold(const std::string& axis, float v) { input.setAxis(axis, v); }
};

TEST(ShooterHooks, AimHeldWithAWeaponFiresARunOfShots) {
  Arena a;
  a.arm();
  a.target->addComponent<HealthManager11>();  // 10 a hit: counts every shot that lands
  a.prefs.setFloat("curHealthenemy11", 1000);
  a.hold("Aim", 1);
  a.frames(120);
  const int shots = a.shoot->shotsFired();
  // Two seconds at 0.12 s a shot, after the aim comes up; never more than every second frame.
  EXPECT_GE(shots, 10);
  EXPECT_LE(shots, 60);
  EXPECT_EQ(a.shoot->hits(), shots);
  EXPECT_FLOAT_EQ(a.prefs.getFloat("curHealthenemy11"), 1000 - 10.0f * shots);
  EXPECT_EQ(a.prefs.getInt("aimonha"), 1);
  EXPECT_EQ(a.prefs.getInt("weaponPick"), 10);
  EXPECT_TRUE(a.w().findWithTag("Player")->getComponent<Animator>()->getBool("Aim"));

  // Letting go of aim stops the fire and publishes it.
  a.hold("Aim", 0);
  a.frames(2);
  const int after = a.shoot->shotsFired();
  a.frames(60);
  EXPECT_EQ(a.shoot->shotsFired(), after);
  EXPECT_EQ(a.prefs.getInt("aimonha"), 0);
  EXPECT_FALSE(a.aim->aim);
}

TEST(ShooterHooks, FireHeldAllowsAtMostOneShotUntilReleased) {
  Arena a;
  a.arm();
  a.hold("Fire1", 1);
  a.frames(60);
  EXPECT_EQ(a.shoot->shotsFired(), 0) << "fire alone never shoots";
  // Aiming with fire already down: the one trigger is spent while the aim comes up.
  a.hold("Aim", 1);
  a.frames(90);
  EXPECT_LE(a.shoot->shotsFired(), 1);
  EXPECT_TRUE(a.shoot->isShooting);
  a.hold("Fire1", 0);
  a.frames(60);
  const int run = a.shoot->shotsFired();
  EXPECT_GT(run, 3);
  // Fire pressed in the middle of a run: one more shot at most, then none.
  a.hold("Fire1", 1);
  a.frames(90);
  EXPECT_LE(a.shoot->shotsFired(), run + 1);
  a.hold("Fire1", 0);
  a.frames(30);
  EXPECT_GT(a.shoot->shotsFired(), run + 1);
}

TEST(ShooterHooks, WithoutAWeaponAimCannotStayUp) {
  Arena a;
  a.hold("Aim", 1);
  a.hold("Fire1", 1);
  a.hold("Pick", 1);  // all at once, nothing to pick from here
  a.player->setPosition({8, 0, 0});
  int aimedFrames = 0, maxAimOffs = 0;
  for (int i = 0; i < 120; ++i) {
    a.frames(1);
    int wp = a.prefs.getInt("weaponPick");
    ASSERT_TRUE(wp == 0 || wp == 1) << wp;
    aimedFrames += a.aim->aim;
    maxAimOffs = std::max(maxAimOffs, a.aim->aimOffRunning());
  }
  EXPECT_EQ(a.shoot->shotsFired(), 0);
  EXPECT_EQ(aimedFrames, 0);
  EXPECT_FALSE(a.motor->camera->hasAimOffsets());
  // One aim-off a frame, each running its 0.35 s to the end.
  EXPECT_GT(maxAimOffs, 15);
  EXPECT_LE(maxAimOffs, 23);
}

TEST(ShooterHooks, AimOffResetsTheCameraAfterItsWaits) {
  Arena a;
  a.arm();
  a.hold("Aim", 1);
  a.frames(30);
  OrbitCamera* cam = a.motor->camera;
  ASSERT_TRUE(cam->hasAimOffsets());
  ASSERT_TRUE(a.motor->isOverriding(a.aim));
  a.hold("Aim", 0);
  a.frames(1);
  EXPECT_FALSE(a.aim->aim);
  a.frames(15);  // 0.27 s
  EXPECT_TRUE(cam->hasAimOffsets());
  a.frames(3);  // past 0.3 s
  EXPECT_FALSE(cam->hasAimOffsets());
  EXPECT_FLOAT_EQ(cam->targetMaxVerticalAngle(), cam->maxVerticalAngle);
  EXPECT_TRUE(a.motor->isOverriding(a.aim));
  a.frames(3);  // past 0.35 s
  EXPECT_FALSE(a.motor->isOverriding());
}

// Where a shot lands decides who takes it: the hit collider's own object, first receiver.
TEST(ShooterHooks, ShotReachesTheFirstReceiverOnTheHitObjectOnly) {
  struct Case {
    const char* name;
    int setup;  // 0 both receivers, 1 receiver on the parent only, 2 none
    float health0, health3;
  } cases[] = {
      {"HealthManager before HealthManager3", 0, 50, 100},
      {"receiver on the parent only", 1, 100, 100},
      {"no receiver", 2, 100, 100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Arena a;
    a.arm();
    a.target->layer = 2;  // out of the way: the case's object takes the shot
    GameObject* hitObj = a.box("Hit", {0, 1.8f, 6}, {6, 4, 0.5f});
    if (c.setup == 0) {
      hitObj->addComponent<HealthManager3>();
      hitObj->addComponent<HealthManager>();
    } else if (c.setup == 1) {
      GameObject* parent = a.w().createObject("EnemyRoot");
      parent->addComponent<HealthManager>();
      hitObj->setParent(parent);
    }
    a.frames(1);
    a.aim->aim = true;  // aim up at once: exactly one shot
    a.prefs.setInt("aimonha", 1);
    a.shoot->shootWeapon(1);
    EXPECT_EQ(a.shoot->shotsFired(), 1);
    EXPECT_FLOAT_EQ(a.prefs.getFloat("curHealthenemy"), c.health0);
    EXPECT_FLOAT_EQ(a.prefs.getFloat("curHealthenemy3"), c.health3);
  }
}

TEST(ShooterHooks, ShotsIntoNothingOrOwnColliderChangeNothing) {
  Arena a;
  a.arm();
  a.target->addComponent<HealthManager>();
  a.aim->aim = true;
  // Turned away from the target, towards open floor and sky.
  a.motor->camera->setAngles(180, 20);
  a.motor->camera->place();
  a.shoot->shootWeapon(1);
  EXPECT_EQ(a.shoot->shotsFired(), 1);
  EXPECT_EQ(a.shoot->hits(), 0);
  EXPECT_FLOAT_EQ(a.prefs.getFloat("curHealthenemy"), 100);
  // Bad slots and an empty slot neither fire nor throw.
  for (int slot : {-1, 0, 2, 3, 99}) a.shoot->shootWeapon(slot);
  EXPECT_EQ(a.shoot->shotsFired(), 1);
  // The own collider: a receiver on the player takes nothing.
  a.player->addComponent<HealthManager>();
  a.frames(1);
  GameObject& cam = a.motor->camera->gameObject();
  cam.setPosition(a.player->position() + vec3(0, 1, -3));
  cam.setRotation(lookRotation(vec3(0, 0, 1)));
  a.target->setActive(false);
  a.shoot->shootWeapon(1);
  EXPECT_FLOAT_EQ(a.prefs.getFloat("curHealthenemy"), 100);
}

TEST(ShooterShotLooks, AimedBarrelPointsAtTheCrosshairTargetAndTheShotIsDrawnFromItsMuzzle) {
  Arena a;
  a.arm();
  a.motor->camera->setAngles(8, -4);  // off the player's own facing: the barrel must follow
  a.hold("Aim", 1);
  a.frames(40);
  ASSERT_TRUE(a.aim->aim);
  ASSERT_GE(a.shoot->shotsFired(), 1);
  GameObject& gun = a.rifle->gameObject();
  const vec3 target = a.shoot->aimTarget();
  EXPECT_NEAR(target.z, 9.5f, 0.05f) << "the crosshair lies on the target's face";
  EXPECT_GT(glm::dot(gun.forward(), glm::normalize(target - gun.position())), 0.9995f);

  // The shot just fired: a tracer from the muzzle to the face, a flash at the muzzle.
  a.shoot->shootWeapon(1);
  const ShotFx& fx = a.shoot->effects();
  const vec3 muzzle = a.rifle->muzzlePoint();
  int tracers = 0;
  for (const auto& t : fx.tracers()) {
    if (!t.o->activeSelf()) continue;
    const vec3 half = t.o->forward() * (t.o->localScale().z * 0.5f);
    const vec3 ends[2] = {t.o->position() - half, t.o->position() + half};
    if (glm::distance(ends[0], muzzle) < 0.01f && std::abs(ends[1].z - 9.5f) < 0.05f) ++tracers;
  }
  EXPECT_GE(tracers, 1);
  bool flashAtMuzzle = false;
  for (const auto& f : fx.flashes())
    flashAtMuzzle |= f.o->activeSelf() && glm::distance(f.o->position(), muzzle) < 0.1f;
  EXPECT_TRUE(flashAtMuzzle);

  // The casing: a 9 mm one is about 2 cm long and flies out of the right side.
  const auto& c = fx.casings()[size_t(a.shoot->shotsFired() - 1) % fx.casings().size()];
  ASSERT_TRUE(c.o->activeSelf());
  const vec3 from = c.o->position();
  EXPECT_NEAR(c.o->localScale().y * 2, 0.02f, 0.002f);
  EXPECT_NEAR(c.o->localScale().x, 0.01f, 0.001f);
  a.hold("Aim", 0);
  a.frames(10);
  EXPECT_GT(glm::dot(c.o->position() - from, gun.right()), 0.1f);
}

TEST(ShooterHooks, PickButtonFollowsThePickupDisplay) {
  Arena a;
  EXPECT_TRUE(a.rifle->pickable);
  EXPECT_TRUE(a.hud->activeSelf());
  EXPECT_TRUE(a.button->activeSelf());
  a.player->setPosition({5, 0, 0});  // out of reach
  a.frames(1);
  EXPECT_FALSE(a.rifle->pickable);
  EXPECT_FALSE(a.hud->activeSelf());
  EXPECT_FALSE(a.button->activeSelf());
  a.player->setPosition({0, 0, 0});
  a.frames(1);
  EXPECT_TRUE(a.button->activeSelf());
  a.arm();
  EXPECT_TRUE(a.rifle->held());
  EXPECT_FALSE(a.hud->activeSelf());
  EXPECT_FALSE(a.button->activeSelf());
  a.frames(30);  // the unarmed aim-offs have run out
  EXPECT_EQ(a.prefs.getInt("weaponPick"), 10);
  // Dropping gives it back to the level, offered again.
  a.shoot->dropActiveWeapon();
  a.frames(2);
  EXPECT_EQ(a.shoot->activeWeapon, 0);
  EXPECT_FALSE(a.rifle->held());
  EXPECT_TRUE(a.button->activeSelf());
}

TEST(ShooterHooks, AWeaponMadeWhileThePlayerIsAwayIsOfferedWhenItComes) {
  Arena a;
  a.player->setActive(false);
  GameObject* p = a.w().createObject("Pistol");
  p->setLocalPosition({0, 0.3f, -0.5f});
  auto* pistol = p->addComponent<InteractiveWeapon>();
  pistol->weaponType = 2;
  a.frames(2);
  EXPECT_FALSE(pistol->pickable);
  a.player->setActive(true);
  a.frames(1);
  EXPECT_TRUE(pistol->pickable);
}

TEST(ShooterHooks, EmptyMagazineReloadsFromTheReserve) {
  Arena a;
  a.rifle->magazineSize = 3;
  a.rifle->mag = 3;
  a.rifle->totalBullets = 4;
  a.arm();
  a.hold("Aim", 1);
  a.frames(60);
  // Three shots, then a reload (1.6 s) blocks the fire.
  EXPECT_EQ(a.shoot->shotsFired(), 3);
  EXPECT_TRUE(a.shoot->isReloading());
  a.frames(240);
  EXPECT_EQ(a.shoot->shotsFired(), 7);  // three more and the last round
  EXPECT_EQ(a.rifle->totalBullets, 0);
  EXPECT_EQ(a.rifle->mag, 0);
}

// A reload tops the magazine up to its size from the reserve, never past it.
TEST(ShooterHooks, APartialReloadFillsOnlyWhatTheMagazineLacks) {
  struct Case {
    int mag, reserve, magAfter, reserveAfter;
  } cases[] = {{22, 100, 30, 92}, {22, 5, 27, 0}, {0, 30, 30, 0}};
  for (const auto& c : cases) {
    Arena a;
    a.rifle->magazineSize = 30;
    a.rifle->mag = c.mag;
    a.rifle->totalBullets = c.reserve;
    a.arm();
    a.shoot->reloadWeapon();
    a.frames(150);  // the reload takes 1.6 s; nothing fires meanwhile
    EXPECT_EQ(a.rifle->mag, c.magAfter) << c.mag << " + " << c.reserve;
    EXPECT_EQ(a.rifle->totalBullets, c.reserveAfter) << c.mag << " + " << c.reserve;
  }
}

TEST(ShooterSounds, AGunWithNothingToFireClicksOncePerPull) {
  Arena a;
  const AudioClip* click = a.w().assets().clip("sounds/empty_click.wav");
  a.rifle->emptySound = click;
  a.rifle->magazineSize = 2;
  a.rifle->mag = 2;
  a.rifle->totalBullets = 0;
  a.arm();
  a.hold("Aim", 1);
  a.frames(120);  // the aim asks for a shot every other frame all along
  EXPECT_EQ(a.shoot->shotsFired(), 2);
  EXPECT_EQ(a.audio.playCount(click), 1);
  // Let go and pull again: one more click, still no shot.
  a.hold("Aim", 0);
  a.frames(30);
  EXPECT_EQ(a.audio.playCount(click), 1);
  a.hold("Aim", 1);
  a.frames(60);
  EXPECT_EQ(a.audio.playCount(click), 2);
  EXPECT_EQ(a.shoot->shotsFired(), 2);

  // A reload under way: the pull that meets it clicks once; after the reload the gun
  // fires, and the reload its emptied magazine starts clicks again.
  a.rifle->totalBullets = 10;
  a.hold("Aim", 0);
  a.frames(30);
  a.shoot->reloadWeapon();  // 1.6 s
  a.hold("Aim", 1);
  a.frames(20);
  ASSERT_TRUE(a.shoot->isReloading());
  EXPECT_EQ(a.audio.playCount(click), 3);
  EXPECT_EQ(a.shoot->shotsFired(), 2);
  a.frames(100);
  EXPECT_EQ(a.shoot->shotsFired(), 4);
  EXPECT_TRUE(a.shoot->isReloading());
  EXPECT_EQ(a.audio.playCount(click), 4);
}

TEST(ShooterSounds, AShotSoundsTheSurfaceItLandsOn) {
  struct Case {
    const char* tag;
    bool receiver;
    const char* clip;
  } cases[] = {
      {"Metal", false, "sounds/impact_metal.wav"},
      {"Crate", false, "sounds/impact_wood.wav"},
      {"Wall", false, "sounds/impact_concrete.wav"},  // no voice of its own: the default
      {"", false, "sounds/impact_concrete.wav"},
      {"Metal", true, "sounds/impact_flesh.wav"},  // a receiver is a body, whatever its tag
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.tag) + (c.receiver ? " receiver" : ""));
    Arena a;
    Assets& as = a.w().assets();
    a.shoot->impactSound = as.clip("sounds/impact_concrete.wav");
    a.shoot->impactTags = {"Metal", "Crate"};
    a.shoot->impactSounds = {as.clip("sounds/impact_metal.wav"), as.clip("sounds/impact_wood.wav")};
    a.shoot->bodyImpactSound = as.clip("sounds/impact_flesh.wav");
    a.arm();
    a.target->tag = c.tag;
    if (c.receiver) a.target->addComponent<HealthManager>();
    a.frames(1);
    a.aim->aim = true;
    const size_t before = a.audio.plays().size();
    a.shoot->shootWeapon(1);
    ASSERT_EQ(a.shoot->shotsFired(), 1);
    int impacts = 0;
    for (size_t i = before; i < a.audio.plays().size(); ++i) {
      const auto& p = a.audio.plays()[i];
      if (!p.placed || std::abs(p.position.z - 9.5f) > 0.05f) continue;  // at the target's face
      ++impacts;
      EXPECT_EQ(p.clip, as.clip(c.clip));
    }
    EXPECT_EQ(impacts, 1);
  }
}

}  // namespace
