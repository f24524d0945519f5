#pragma once
#include <map>

#include "engine/math.h"
#include "platform/random.h"

namespace tz {

class GameObject;
class World;
namespace shooter {
class OrbitCamera;
}

// What a person at the controls cannot do: react at once, turn the view faster than a
// thumb or a wrist, rest the sights exactly on a target, or know of an enemy before it
// has been on the screen. The bot's human mode plays inside these.
struct HumanLimits {
  double reaction = 0.3;        // seconds from an enemy coming into view to aiming at it
  double reactionSpread = 0.2;  // extra seconds, drawn for each sighting
  float maxTurn = 360;          // degrees a second, the view's fastest
  float restError = 1.5;        // degrees, how far the resting aim is off, typically
  double forgetAfter = 1.0;     // out of view this long, the next sighting is a new one
  double restErrorEvery = 0.6;  // seconds between new resting errors
  float screenMargin = 0.92f;   // of the half-extent: the screen's edge is not seen
  float aspect = 16.0f / 9.0f;  // the phone's landscape screen
};

// The view turning the way a hand turns it: a spring towards the wanted angles that
// overshoots a little, capped at the fastest turn, aimed at a resting error off the
// target.
class HumanAim {
 public:
  explicit HumanAim(const HumanLimits& l) : limits_(l) {}
  // A new target or a new look at it: the resting error is drawn again.
  void retarget(Random& rng);
  void settle(Random& rng, double now);
  void stop() { vel_ = vec2(0); }
  // Degrees to turn this frame (horizontal, vertical) for an error of err degrees.
  vec2 step(vec2 err, float dt);
  vec2 restError() const { return rest_; }

 private:
  const HumanLimits& limits_;
  vec2 vel_{0};
  vec2 rest_{0};
  double nextSettle_ = 0;
};

// Enemies the bot has seen on the screen, each sighting with its time.
struct Sighting {
  double first = -1;      // first sight this level
  double since = -1;      // the current sighting began
  double last = -1;       // last frame in view
  double readyAt = -1;    // since + the reaction drawn for this sighting
  vec3 where{0};          // where it stood when last seen
  bool searched = false;  // its last place has been visited since
};

// True when the point is on the screen of the main camera with nothing in between.
bool onScreen(World& w, const shooter::OrbitCamera& cam, const GameObject* player, const GameObject& enemy,
              vec3 point, const HumanLimits& l);

}  // namespace tz
