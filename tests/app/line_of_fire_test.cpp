#include "app/line_of_fire.h"

#include <gtest/gtest.h>

#include "engine/physics/physics.h"
#include "frameworks/shooter/aim_behaviour.h"
#include "frameworks/shooter/orbit_camera.h"
#include "support/test_world.h"

namespace {

using namespace tz;

// The player at the origin facing +z, an enemy 10 m ahead, the camera over the right
// shoulder in the aim view; between them what each case puts there.
TEST(LineOfFire, FollowsTheShotFromTheCameraNotTheHead) {
  struct Box {
    vec3 centre, size;
  };
  struct Case {
    const char* what;
    std::vector<Box> boxes;
    bool clear;
    float height;  // of the point aimed at, above the enemy's feet
  };
  const shooter::AimBehaviour aimView;
  // Where the line from the camera crosses z = 2 m.
  const float lateral = aimView.aimPivotOffset.x + aimView.aimCamOffset.x;
  const float crossing = lateral * (10 - 2) / (10 - aimView.aimCamOffset.z);
  const Case cases[] = {
      {"open ground", {}, true, 1.45f},
      // Clear of the line from the head, across the one from the camera beside it.
      {"a crate in front of the camera's shoulder", {{{crossing, 1.5f, 2}, {0.4f, 3, 0.4f}}}, false, 0},
      {"a wall up to the chest", {{{0, 0.825f, 8}, {6, 1.65f, 0.3f}}}, true, 1.7f},
      {"a wall over the head", {{{0, 1.25f, 8}, {6, 2.5f, 0.3f}}}, false, 0},
  };
  ASSERT_GT(crossing, 0.3f) << "the crate would stand in the head's line too";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::TestWorld t;
    World& w = t.w();
    GameObject* floor = w.createObject("Floor");
    floor->setLocalPosition({0, -0.5f, 0});
    floor->addComponent<BoxCollider>()->size = {60, 1, 60};
    GameObject* player = w.createObject("Player");
    player->tag = "Player";
    auto* body = player->addComponent<BoxCollider>();
    body->size = {0.5f, 1.8f, 0.3f}, body->center = {0, 0.9f, 0};
    GameObject* enemy = w.createObject("Enemy");
    enemy->setLocalPosition({0, 0, 10});
    GameObject* torso = w.createObject("Torso", enemy);  // hits land on a part of it
    auto* box = torso->addComponent<BoxCollider>();
    box->size = {0.6f, 1.8f, 0.4f}, box->center = {0, 0.9f, 0};
    for (const Box& b : c.boxes) {
      GameObject* o = w.createObject("Crate");
      o->setLocalPosition(b.centre);
      o->addComponent<BoxCollider>()->size = b.size;
    }
    GameObject* camObj = t.mainCamera();
    auto* cam = camObj->addComponent<shooter::OrbitCamera>();
    cam->player = player;
    t.frames(2);
    cam->setTargetOffsets(aimView.aimPivotOffset, aimView.aimCamOffset, aimView.aimPitchSwing);

    vec3 point{0}, lens{0};
    const bool clear = lineOfFire(w, *cam, aimView.aimPivotOffset, aimView.aimCamOffset,
                                  aimView.aimPitchSwing, *enemy, shooter::kDefaultShotMask, point, lens);
    EXPECT_EQ(clear, c.clear);
    if (!clear || !c.clear) continue;
    EXPECT_NEAR(point.y, c.height, 1e-4f);
    // Turned there, the camera is where it was foreseen and its centre ray meets the enemy.
    cam->aimAt(point);
    EXPECT_LT(glm::distance(camObj->position(), lens), 0.05f);
    RayHit hit;
    ASSERT_TRUE(w.system<PhysicsWorld>().raycast(camObj->position(), camObj->forward(), 30, hit,
                                                 shooter::kDefaultShotMask));
    EXPECT_EQ(hit.object, torso);
  }
}

}  // namespace
