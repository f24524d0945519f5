// The render list: what a frame would draw, taken from the scene.
#include "engine/render_list_builder.h"

#include <gtest/gtest.h>

#include "engine/environment.h"
#include "engine/render.h"
#include "support/test_world.h"

namespace tz {
namespace {

const RenderItem* itemAt(const RenderList& l, glm::vec3 pos) {
  for (auto& it : l.items)
    if (glm::length(glm::vec3(it.world[3]) - pos) < 1e-3f) return &it;
  return nullptr;
}

// A shaken camera, a light, a shared material, a textured child under a scaled and
// turned parent, and renderers that must not be drawn (disabled, hidden, inactive).
constexpr const char* kScene = R"({
  "materials": {"red": {"color": "#ff0000", "texture": "textures/crate.png"}},
  "objects": [
    {"name": "Main Camera", "tag": "MainCamera", "position": [0, 2, -8], "rotation": [10, 0, 0],
     "components": [{"class": "Camera", "fieldOfView": 50, "fogDensity": 0.02}]},
    {"name": "Sun", "rotation": [90, 0, 0], "components": [{"class": "Light", "intensity": 0.8}]},
    {"name": "Shared", "position": [1, 0, 0], "components": [{"class": "MeshRenderer", "material": "red"}]},
    {"name": "Parent", "position": [0, 0, 5], "rotation": [0, 90, 0], "scale": 2,
     "components": [{"class": "MeshRenderer", "mesh": "sphere", "color": "#00ff0080", "castShadows": false}],
     "children": [{"name": "Child", "position": [1, 0, 0],
                   "components": [{"class": "MeshRenderer", "mesh": "capsule", "texture": "textures/metal.png"}]}]},
    {"name": "Disabled", "position": [3, 0, 0], "components": [{"class": "MeshRenderer"}]},
    {"name": "Hidden", "position": [4, 0, 0], "components": [{"class": "MeshRenderer", "visible": false}]},
    {"name": "Off", "active": false, "position": [6, 0, 0], "components": [{"class": "MeshRenderer"}]}
  ]})";

TEST(RenderListBuilder, TakesCameraLightAndDrawableItemsFromTheScene) {
  test::TestWorld tw;
  tw.load(kScene);
  tw.frames(1);
  tw.w().findAny("Disabled")->getComponent<MeshRenderer>()->enabled = false;
  auto* cam = tw.w().findAny("Main Camera")->getComponent<Camera>();
  cam->shakeOffset = {0.5f, 0, 0};
  cam->shakeEuler = {0, 0, 3};

  RenderListBuilder builder;
  RenderList l;
  builder.build(tw.w(), l);
  ASSERT_TRUE(l.hasCamera);
  EXPECT_NEAR(glm::length(l.camera.position - glm::vec3(0.5f, 2, -8)), 0, 1e-5f) << "shake moves the view";
  glm::quat want = cam->gameObject().rotation() * quatFromEuler({0, 0, 3});
  EXPECT_NEAR(std::abs(glm::dot(l.camera.rotation, want)), 1, 1e-5f);
  EXPECT_FLOAT_EQ(l.camera.fieldOfView, 50);
  EXPECT_FLOAT_EQ(l.camera.fogDensity, 0.02f);
  ASSERT_EQ(l.lights.size(), 1u);
  EXPECT_NEAR(l.lights[0].direction.y, -1, 1e-5f) << "a light pitched 90 degrees shines down";
  EXPECT_FLOAT_EQ(l.lights[0].intensity, 0.8f);

  ASSERT_EQ(l.items.size(), 3u) << "disabled, hidden and inactive renderers are left out";
  const RenderItem* shared = itemAt(l, {1, 0, 0});
  ASSERT_TRUE(shared);
  EXPECT_EQ(shared->mesh, "box");
  EXPECT_FLOAT_EQ(shared->material.baseColor.g, 0);
  ASSERT_TRUE(shared->material.baseColorMap);
  EXPECT_EQ(shared->material.baseColorMap->path(), "textures/crate.png");
  EXPECT_EQ(shared->paletteCount, 0u);

  // The child sits 1 unit along the parent's right axis, turned to -z, times its scale.
  const RenderItem* child = itemAt(l, {0, 0, 3});
  ASSERT_TRUE(child) << "the world transform composes the parent's";
  EXPECT_EQ(child->mesh, "capsule");
  EXPECT_NEAR(glm::length(glm::vec3(child->world[0])), 2, 1e-4f);
  const RenderItem* parent = itemAt(l, {0, 0, 5});
  ASSERT_TRUE(parent);
  EXPECT_FALSE(parent->castShadows);
  EXPECT_NEAR(parent->material.baseColor.a, 128 / 255.0f, 1e-3f);
  EXPECT_FALSE(parent->material.baseColorMap);
}

TEST(RenderListBuilder, OwnMaterialAndLaterChangesShowInTheNextList) {
  test::TestWorld tw;
  tw.load(kScene);
  tw.frames(1);
  RenderListBuilder builder;
  RenderList l;
  builder.build(tw.w(), l);
  ASSERT_EQ(l.items.size(), 4u);

  // An own instance changes one renderer; hiding one drops it; the list shrinks in place.
  tw.w().findAny("Shared")->getComponent<MeshRenderer>()->material().color = {0, 0, 1, 1};
  tw.w().findAny("Parent")->setActive(false);
  builder.build(tw.w(), l);
  ASSERT_EQ(l.items.size(), 2u);
  EXPECT_FLOAT_EQ(itemAt(l, {1, 0, 0})->material.baseColor.b, 1);

  // Without a camera nothing of the scene is drawn.
  tw.w().findAny("Main Camera")->setActive(false);
  builder.build(tw.w(), l);
  EXPECT_FALSE(l.hasCamera);
  EXPECT_TRUE(l.items.empty());
  EXPECT_EQ(l.lights.size(), 1u);
}

// Without an Environment the sky and fog come from the camera and the sun from the light,
// as before there was one; with one, it alone decides.
TEST(RenderListBuilder, EnvironmentComesFromTheComponentOrElseFromCameraAndLight) {
  test::TestWorld tw;
  tw.load(kScene);
  tw.frames(1);
  RenderListBuilder builder;
  RenderList l;
  builder.build(tw.w(), l);
  const RenderEnvironment& e = l.environment;
  EXPECT_FLOAT_EQ(e.fogDensity, 0.02f);
  EXPECT_FLOAT_EQ(e.fogColor.b, l.camera.background.b);
  EXPECT_NEAR(e.sunDirection.y, -1, 1e-5f);
  EXPECT_FLOAT_EQ(e.sunIntensity, 0.8f);
  EXPECT_FALSE(e.sunDisc);

  tw.load(R"({"objects": [{"name": "Dusk", "components": [{"class": "Environment", "skyZenith": "#102040",
    "sunDirection": [0, -2, 0], "sunIntensity": 0.3, "fogColor": "#806040", "fogDensity": 0.03,
    "fogStart": 12, "cloudCover": 3}]}]})");
  tw.frames(1);
  builder.build(tw.w(), l);
  EXPECT_NEAR(e.skyZenith.b, 64 / 255.0f, 1e-3f);
  EXPECT_NEAR(e.sunDirection.y, -1, 1e-5f) << "made unit length";
  EXPECT_FLOAT_EQ(e.sunIntensity, 0.3f);
  EXPECT_FLOAT_EQ(e.fogDensity, 0.03f);
  EXPECT_FLOAT_EQ(e.fogStart, 12);
  EXPECT_FLOAT_EQ(e.cloudCover, 1) << "clamped to overcast";
  EXPECT_TRUE(e.sunDisc);

  tw.w().findAny("Dusk")->getComponent<Environment>()->sunDirection = {0, 0, 0};
  builder.build(tw.w(), l);
  EXPECT_NEAR(glm::length(e.sunDirection), 1, 1e-5f) << "a zero direction falls back to a real one";
}

// Point lights: the nearest to the camera up to the cap, nearest first; inactive, disabled
// and rangeless ones left out; an environment's scale of 0 (daylight) turns them all off.
TEST(RenderListBuilder, PointLightsNearestTheCameraFirstUpToTheCap) {
  test::TestWorld tw;
  tw.load(R"({"objects": [
    {"name": "Main Camera", "tag": "MainCamera", "components": [{"class": "Camera"}]},
    {"name": "Far", "position": [0, 0, 40], "components": [{"class": "PointLight", "range": 6}]},
    {"name": "Off", "active": false, "position": [0, 0, 1], "components": [{"class": "PointLight"}]},
    {"name": "NoReach", "position": [0, 0, 1], "components": [{"class": "PointLight", "range": 0}]},
    {"name": "Near", "position": [0, 1, 2], "components": [{"class": "PointLight", "color": "#ff0000", "intensity": 2}]},
    {"name": "Sky", "components": [{"class": "Environment", "pointLightScale": 0.5}]}
  ]})");
  tw.frames(1);
  for (int i = 0; i < 9; ++i) {
    GameObject* o = tw.w().createObject("Row" + std::to_string(i));
    o->setPosition({float(i), 0, 10.0f + float(i)});
    o->addComponent<PointLight>();
  }
  tw.frames(1);
  RenderListBuilder builder;
  RenderList l;
  builder.build(tw.w(), l);
  const RenderEnvironment& e = l.environment;
  ASSERT_EQ(e.pointLightCount, RenderEnvironment::kMaxPointLights);
  EXPECT_NEAR(glm::length(e.pointLights[0].position - glm::vec3(0, 1, 2)), 0, 1e-5f);
  EXPECT_FLOAT_EQ(e.pointLights[0].color.g, 0);
  EXPECT_FLOAT_EQ(e.pointLights[0].intensity, 1) << "scaled by the environment";
  for (int i = 1; i < e.pointLightCount; ++i) {
    EXPECT_LE(glm::distance(e.pointLights[i - 1].position, l.camera.position),
              glm::distance(e.pointLights[i].position, l.camera.position));
    EXPECT_LT(e.pointLights[i].position.z, 39) << "the far one loses its place";
  }

  tw.w().findAny("Sky")->getComponent<Environment>()->pointLightScale = 0;
  builder.build(tw.w(), l);
  EXPECT_EQ(e.pointLightCount, 0);
}

}  // namespace
}  // namespace tz
