// The shooter framework's own parts the game leans on: cover, the camera, movement.
#include "frameworks/shooter/player_motor.h"

#include <gtest/gtest.h>

#include "engine/animator.h"
#include "engine/physics/physics.h"
#include "engine/render.h"
#include "frameworks/shooter/aim_behaviour.h"
#include "frameworks/shooter/cover_behaviour.h"
#include "frameworks/shooter/orbit_camera.h"
#include "support/test_world.h"

using namespace tz;
using namespace tz::shooter;

namespace {

struct Yard : test::TestWorld {
  GameObject* player = nullptr;
  PlayerMotor* motor = nullptr;
  OrbitCamera* orbit = nullptr;
  CoverBehaviour* cover = nullptr;
  Animator* anim = nullptr;
  GameObject* box(vec3 pos, vec3 size) {
    GameObject* o = w().createObject("Box");
    o->setLocalPosition(pos);
    o->addComponent<BoxCollider>()->size = size;
    return o;
  }
  Yard() {
    box({0, -0.5f, 0}, {80, 1, 80});
    GameObject* cam = w().createObject("Main Camera");
    cam->addComponent<Camera>();
    orbit = cam->addComponent<OrbitCamera>();
    player = w().createObject("Player");
    player->tag = "Player";
    anim = player->addComponent<Animator>();
    motor = player->addComponent<PlayerMotor>();
    motor->camera = orbit;
    player->addComponent<AimBehaviour>();
    cover = player->addComponent<CoverBehaviour>();
    frames(2);
  }
};

TEST(ShooterFramework, CoverBehindLowAndHighWalls) {
  struct Case {
    const char* name;
    float wallHeight;
    bool cover, crouch;
  } cases[] = {
      {"low wall", 1.1f, true, true}, {"high wall", 2.6f, true, false}, {"no wall", 0, false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Yard y;
    if (c.wallHeight > 0) y.box({0, c.wallHeight / 2, 0.8f}, {3, c.wallHeight, 0.5f});
    y.input.setAxis("Cover", 1);
    y.frames(1);
    y.input.setAxis("Cover", 0);
    y.frames(1);
    EXPECT_EQ(y.cover->inCover(), c.cover);
    EXPECT_EQ(y.anim->getBool("Cover"), c.cover);
    EXPECT_EQ(y.anim->getBool("Crouch"), c.crouch);
    EXPECT_FLOAT_EQ(y.anim->getFloat("Crouch"), c.crouch ? 1.0f : 0.0f);
    EXPECT_TRUE(y.anim->getBool("Grounded"));
  }
}

TEST(ShooterFramework, StepsBackOutOfCover) {
  Yard y;
  y.box({0, 0.55f, 0.8f}, {3, 1.1f, 0.5f});
  y.frames(1);  // the wall's collider joins the world
  y.cover->toggleCover();
  y.frames(1);
  ASSERT_TRUE(y.cover->inCover());
  y.input.setAxis("Vertical", -1);  // away from the wall
  y.frames(20);
  EXPECT_FALSE(y.cover->inCover());
  EXPECT_FALSE(y.anim->getBool("Crouch"));
}

TEST(ShooterFramework, MovementIsCameraRelativeAndStopsAtWalls) {
  Yard y;
  y.orbit->setAngles(90, 0);  // looking east
  y.input.setAxis("Vertical", 1);
  y.frames(60);
  vec3 p = y.player->position();
  EXPECT_GT(p.x, 2.0f);
  EXPECT_NEAR(p.z, 0, 0.05f);
  EXPECT_NEAR(p.y, 0, 0.01f);
  // If p.x is 4, the wall's near face is at 5.75 and the player's centre must stay below 5.4. The
  // first second covered more than 2, so two more would carry an unblocked player well past.
  y.box({p.x + 2, 1, 0}, {0.5f, 2, 6});
  y.frames(120);
  EXPECT_LT(y.player->position().x, p.x + 2 - 0.25f - 0.35f);
  // Sprinting outruns running.
  Yard a, b;
  // Separate worlds give both runners the same start; only b holds sprint as well.
  for (Yard* s : {&a, &b}) s->input.setAxis("Vertical", 1);
  b.input.setAxis("Sprint", 1);
  a.frames(60);
  b.frames(60);
  EXPECT_GT(b.player->position().z, a.player->position().z + 1);
}

TEST(ShooterFramework, CameraKeepsOutOfWallsAndSwapsShoulders) {
  Yard y;
  vec3 free = y.orbit->gameObject().position();
  EXPECT_LT(free.z, -2);    // behind the player
  EXPECT_GT(free.x, 0.2f);  // over the right shoulder
  y.orbit->swapShoulder();
  y.frames(60);
  EXPECT_LT(y.orbit->gameObject().position().x, -0.2f);
  y.box({0, 2, -1.2f}, {6, 4, 0.3f});  // a wall right behind the player
  y.frames(2);
  EXPECT_GT(y.orbit->gameObject().position().z, -1.05f);
}

}  // namespace
