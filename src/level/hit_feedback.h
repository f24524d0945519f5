#pragma once
#include <vector>

#include "engine/component.h"
#include "engine/field_codec.h"
#include "engine/math.h"

namespace tz {

class AudioSource;
class Image;

// What the player feels of a fight on the HUD and in the ears: a marker on the crosshair
// and a sound for every shot that reaches a living enemy, a distinct pair for the shot
// that kills, and when the player loses health a hurt sound, a mark on the side the
// damage came from and, while health is low, a red screen edge. It only shows and plays:
// the damage itself is the level's rules'.
class HitFeedback : public Component {
 public:
  static void describe(auto& b) {
    b.field("hitSound", &HitFeedback::hitSound)
        .field("killSound", &HitFeedback::killSound)
        .field("hurtSound", &HitFeedback::hurtSound)
        .field("hitMarker", &HitFeedback::hitMarker)
        .field("killMarker", &HitFeedback::killMarker)
        .field("hurtIndicator", &HitFeedback::hurtIndicator)
        .field("lowHealthEdge", &HitFeedback::lowHealthEdge)
        .field("lowHealth", &HitFeedback::lowHealth)
        .field("hurtInterval", &HitFeedback::hurtInterval);
  }
  const AudioClip* hitSound = nullptr;
  const AudioClip* killSound = nullptr;
  const AudioClip* hurtSound = nullptr;
  GameObject* hitMarker = nullptr;
  GameObject* killMarker = nullptr;
  // An arc segment at the screen edge on the attacker's side: its children's images
  // are the arc's dots (or its own image is the one dot).
  GameObject* hurtIndicator = nullptr;
  GameObject* lowHealthEdge = nullptr;
  float lowHealth = 30;       // "curHealth" below which the edge shows
  float hurtInterval = 0.4f;  // game seconds between hurt sounds under steady fire

  void create() override;
  void update() override;

  // A shot reached a damage receiver whose enemy was alive; `killed` when it died of it.
  void confirmHit(bool killed);
  // The player is being hurt by something at this point of the world.
  void hurtFrom(vec3 source);

  // The one in the world, if any.
  static HitFeedback* of(World& w);
  int hits() const { return hits_; }
  int kills() const { return kills_; }
  int hurts() const { return hurts_; }

 private:
  void play(const AudioClip* c);
  void placeHurtIndicator(float fade);
  AudioSource* source_ = nullptr;
  float lastHealth_ = 100;
  double hitUntil_ = -1, killUntil_ = -1, hurtUntil_ = -1, nextHurtSound_ = -1;
  std::vector<Image*> hurtDots_;
  float hurtAlpha_ = 1;
  vec3 hurtSource_{0};
  bool haveSource_ = false;
  int hits_ = 0, kills_ = 0, hurts_ = 0;
};

}  // namespace tz
