#pragma once
#include <map>
#include <memory>
#include <string>

#include "backends/headless/headless_input.h"
#include "engine/math.h"
#include "engine/nav/navmesh.h"

namespace tz {

class Game;
class GameObject;
class World;

// The soak-test bot: plays the level through the same controls a player has (movement
// and look axes, aim, pick, reload, cover), never by touching game state.
class Autoplay {
 public:
  explicit Autoplay(Game& g) : game_(g) {}
  // The bot of this game, made on first use and run before every frame.
  static Autoplay& of(Game& g);

  // On: the bot drives the player's input. Off: the controls it held are let go.
  void setEnabled(bool on);
  bool enabled() const { return enabled_; }
  // One decision, before a frame.
  void tick();

  // Stuck for good (no way forward for a bounded time): the level is given up.
  bool gaveUp() const { return gaveUp_; }
  const std::string& reason() const { return reason_; }
  // Resets what the bot remembers of the level (a new level, a restart).
  void resetLevel();

 private:
  // The controls the bot holds: the headless input, or in a window its own, seated in
  // the game's input override while the bot plays.
  HeadlessInput* controls();
  void setAxis(const char* name, float v);
  void setLook(float x, float y);
  void releaseAll();
  bool moveTowards(World& w, GameObject& player, vec3 goal, double now);
  GameObject* nearestEnemy(World& w, vec3 from, bool& visible, vec3& aimPoint);
  // A spot behind low cover between the player and the enemies; false when none.
  bool coverSpot(World& w, vec3 from, vec3& spot, vec3& wall);

  Game& game_;
  std::unique_ptr<HeadlessInput> own_;
  bool enabled_ = false;
  bool gaveUp_ = false;
  std::string reason_;
  bool pulse_ = false;  // a button pressed last tick goes up in this one
  NavPath path_;
  size_t pathAt_ = 0;
  vec3 pathGoal_{1e9f};
  double repathAt_ = 0;
  vec3 lastPos_{0};
  double movedCheckAt_ = 0;
  int stuckCount_ = 0;
  double sidestepUntil_ = 0;
  vec3 sidestep_{0};
  double lastProgress_ = 0;
  int lastEnemies_ = -1;
  int lastHits_ = 0;
  float lastHealth_ = 100;
  double hurtAt_ = -100;
  double coverUntil_ = 0;
  bool aiming_ = false;
  bool started_ = false;
  bool crouchPressed_ = false;
  double unarmedSince_ = -1;  // a press needs a release before the next
  const GameObject* target_ = nullptr;
  double now_ = 0;
  std::map<const GameObject*, double> seenAt_;
  vec3 coverSpot_{0}, coverWall_{0};
  bool haveSpot_ = false;
  double spotChosenAt_ = -100;
  double lastSeenAt_ = 0;
};

// Plays one level chosen through the main menu with the bot and prints its outcome:
// "level N: won in S s", "level N: lost in S s" or "level N: gave up after S s (why)".
// Returns 0 for a win.
int runAutoplay(Game& g, int level);

}  // namespace tz
