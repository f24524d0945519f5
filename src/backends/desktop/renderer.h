#pragma once
#include <filesystem>
#include <functional>
#include <glm/mat4x4.hpp>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/app.h"
#include "platform/render_list.h"

namespace tz::desktop {

// The one small renderer: primitive meshes and model primitives (GPU-skinned) with a
// colour, a main texture and a tangent-space normal map, one directional light with
// half-lambert shading and a shadow map, a few point lights, exponential fog, and a sky
// (gradient, sun, clouds, stars at night) behind everything, all from the list's environment.
class SceneRenderer {
 public:
  // gles: the context is OpenGL ES 3.0 (shaders get the ES version line).
  explicit SceneRenderer(bool gles) : gles_(gles) {}
  ~SceneRenderer();
  SceneRenderer(const SceneRenderer&) = delete;
  SceneRenderer& operator=(const SceneRenderer&) = delete;
  bool init(std::string& error);
  // Where textures are read from, and where an unreadable one is reported.
  void setAssets(std::filesystem::path root, App& log) {
    root_ = std::move(root);
    log_ = &log;
  }

  // Draws a render list into the bound framebuffer of fbW × fbH pixels.
  void draw(const RenderList& list, int fbW, int fbH);
  // Draws the last list again (the back buffer is undefined after a swap).
  void redraw(int fbW, int fbH);
  // Quality settings: shadows on or off; the 3D view drawn at this share of the
  // framebuffer's resolution (0.25..1) and stretched over it.
  void setShadows(bool on) { shadowsEnabled_ = on; }
  void setRenderScale(float s);
  // GL texture of an asset, loaded on first use; a white one when it cannot be read.
  unsigned texture(const Texture* t);

  struct Stats {
    int objects = 0;         // meshes drawn in the last frame
    double cpuMs = 0;        // time of the last draw(), the GL driver's work included
    double prepMs = 0;       // of that, turning the list into sorted draws
    long glAllocations = 0;  // in all draws so far, made while the GL calls ran (the driver's)
  };
  // The app's allocation count, for --bench (none: not counted).
  std::function<long()> allocationCount;
  const Stats& stats() const { return stats_; }
  // Camera placement of the last frame (the audio listener follows it).
  glm::vec3 cameraPosition() const { return camPos_; }
  glm::vec3 cameraRight() const { return camRight_; }

  static constexpr int kShadowSize = 1024;
  // Joints a skinned primitive may use (the soldier has 17).
  static constexpr int kMaxBones = 32;

 private:
  struct Mesh {
    unsigned vao = 0, vbo = 0, ebo = 0;
    int count = 0;
  };
  struct Item {
    const Mesh* mesh;
    glm::mat4 model;
    float color[4];
    unsigned tex;
    bool shadows;
    float depth;  // distance to the camera, for the transparent ones
    float uvScale[2];
    float emissive[3] = {0, 0, 0};
    // Skinned: boneCount matrices from bones_ at boneOffset.
    uint32_t boneOffset = 0, boneCount = 0;
    unsigned normal = 0;  // normal map, 0 for none
  };
  // GPU copy of a model primitive, made on first sight.
  const Mesh* modelMesh(const ModelPrimitive& p);
  // smooth: linear magnification (normal maps); else the crisp texels of colour maps.
  unsigned imageTexture(const ModelImage* img, bool smooth = false);
  // The normal map a material is shaded with, 0 for none.
  unsigned normalOf(const RenderMaterial& m);
  void prepare(const RenderList& list, int fbW, int fbH);
  void render(int fbW, int fbH);
  void buildMeshes();
  void drawItems(const std::vector<Item*>& items, bool depthOnly);
  unsigned compile(const char* vs, const char* fs, std::string& error);

  bool gles_;
  bool ready_ = false;
  std::map<std::string, Mesh> meshes_;
  std::map<const ModelPrimitive*, Mesh> modelMeshes_;
  std::map<const ModelImage*, unsigned> imageTextures_;
  // Normal maps found beside texture-set colour maps (0: the set has none).
  std::unordered_map<const Texture*, unsigned> setNormals_;
  std::vector<std::unique_ptr<Texture>> setNormalTextures_;
  std::vector<glm::mat4> bones_;  // this frame's skinning palettes
  unsigned litProg_ = 0, depthProg_ = 0, skyProg_ = 0;
  unsigned emptyVao_ = 0, white_ = 0;
  unsigned shadowFbo_ = 0, shadowTex_ = 0;
  bool shadowsEnabled_ = true;
  float renderScale_ = 1;
  // The smaller target of a scaled view, made on first use.
  unsigned sceneFbo_ = 0, sceneColor_ = 0, sceneDepth_ = 0;
  int sceneW_ = 0, sceneH_ = 0;
  unsigned sceneTarget(int w, int h);
  std::vector<unsigned> textures_;
  struct LitUniforms {
    int model, normalMat, viewProj, lightViewProj, color, tex, shadow, lightDir, lightColor, ambient, camPos,
        fogColor, fogDensity, shadowOn, skyColor, uvScale, emissive, skinned, bones, normalTex, normalOn,
        groundColor, fogStart, pointCount, pointPos, pointColor;
  } lit_{};
  int depthModel_ = -1, depthViewProj_ = -1, depthSkinned_ = -1, depthBones_ = -1;
  int skyInvViewProj_ = -1, skyCamPos_ = -1, skyHorizon_ = -1, skyZenith_ = -1, skyGround_ = -1,
      skySunDir_ = -1, skySunColor_ = -1, skyClouds_ = -1;
  std::filesystem::path root_;
  App* log_ = nullptr;
  // The prepared frame: draws, their passes, the view and the light.
  std::vector<Item> items_;
  std::vector<Item*> opaque_, blended_, casters_;
  RenderCamera camera_;
  bool hasLight_ = false;
  RenderEnvironment env_;
  glm::mat4 viewProj_{1};
  glm::vec3 camFwd_{0, 0, 1};
  Stats stats_;
  glm::vec3 camPos_{0}, camRight_{1, 0, 0};
};

}  // namespace tz::desktop
