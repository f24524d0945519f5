#pragma once
#include "engine/component.h"
#include "engine/field_codec.h"
#include "platform/gui.h"

namespace tz {

// The world around a scene: its sky, sun and fog. A scene with one is drawn by it alone
// (its Light and the camera's background and fog then go unused); the first enabled one
// counts. An arena's light preset is one of these.
class Environment : public Component {
 public:
  static void describe(auto& b) {
    b.field("skyZenith", &Environment::skyZenith)
        .field("skyHorizon", &Environment::skyHorizon)
        .field("skyGround", &Environment::skyGround)
        .field("sunDirection", &Environment::sunDirection)
        .field("sunColor", &Environment::sunColor)
        .field("sunIntensity", &Environment::sunIntensity)
        .field("ambient", &Environment::ambient)
        .field("fogColor", &Environment::fogColor)
        .field("fogDensity", &Environment::fogDensity)
        .field("fogStart", &Environment::fogStart)
        .field("cloudCover", &Environment::cloudCover)
        .field("pointLightScale", &Environment::pointLightScale);
  }
  // Defaults: the yard's clear midday.
  Color skyZenith{0.30f, 0.49f, 0.81f, 1};
  Color skyHorizon{0.61f, 0.76f, 0.9f, 1};
  Color skyGround{0.41f, 0.47f, 0.51f, 1};
  vec3 sunDirection{-0.38f, -0.74f, 0.55f};  // the way the light travels; made unit length
  Color sunColor{1, 0.97f, 0.9f, 1};
  float sunIntensity = 1.05f;
  float ambient = 0.42f;
  Color fogColor{0.61f, 0.76f, 0.9f, 1};
  float fogDensity = 0.006f;
  float fogStart = 0;
  float cloudCover = 0.25f;
  // Scales every PointLight: 0 by day leaves the lamps unlit, 1 at dusk and night.
  float pointLightScale = 1;
};

// A light of its own reach at its object's position (a lamp's bulb, a muzzle flash).
// Only the few nearest the camera shade the frame, and only while their object is active.
class PointLight : public Component {
 public:
  static void describe(auto& b) {
    b.field("color", &PointLight::color)
        .field("intensity", &PointLight::intensity)
        .field("range", &PointLight::range);
  }
  Color color{1, 0.8f, 0.55f, 1};
  float intensity = 1;
  float range = 8;  // metres
};

}  // namespace tz
