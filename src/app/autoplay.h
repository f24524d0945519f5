#pragma once
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/cover_spot.h"
#include "app/human_limits.h"
#include "backends/headless/headless_input.h"
#include "engine/math.h"
#include "engine/nav/navmesh.h"

namespace tz {

class Game;
class GameObject;
class World;
namespace shooter {
class CoverBehaviour;
class InteractiveWeapon;
class OrbitCamera;
class ShootBehaviour;
}  // namespace shooter

// The soak-test bot: plays the level through the same controls a player has (movement
// and look axes, aim, pick, reload, cover), never by touching game state. Each tick it
// looks at the level, picks one state and runs that state's step. The game owns it
// (Game::bot()). The default bot aims at once and sees every enemy in its line of sight;
// the human one plays within HumanLimits, to measure how hard a level is for a person.
class Autoplay {
 public:
  enum class State { FindWeapon, TakeCover, Fight, Hunt, Reload };
  enum class Kind { Default, Human };
  // "default" or "human"; false for any other name.
  static bool kindFromName(const std::string& name, Kind& out);

  // What the bot makes of the level this tick; the state follows from it alone.
  struct Senses {
    bool armed = false;     // a weapon in hand with bullets left somewhere
    bool hasCover = false;  // the player can take cover at all
    bool inCover = false;
    bool haveSpot = false;  // a cover spot is chosen ...
    bool atSpot = false;    // ... and the player stands at it
    bool enemyVisible = false;
    bool enemyClose = false;  // visible and near enough to shoot on the way to cover
    bool hurt = false;        // hit just now and not healthy
    bool needReload = false;  // magazine empty or refilling
    bool reloading = false;
    bool holdCover = false;    // the time to stay down after ducking has not run out
    bool coverBroken = false;  // hit while down behind it: it covers nothing from there
    double sinceSeen = 0;      // seconds since an enemy was last in sight
  };
  static State decide(const Senses& s);

  explicit Autoplay(Game& g) : game_(g) {}

  // The human bot draws its reactions and aim errors from its own stream of this seed.
  void setKind(Kind k, uint64_t seed = 1);
  Kind kind() const { return kind_; }
  const HumanLimits& limits() const { return limits_; }
  // The human bot's memory: every enemy it has seen on the screen this level.
  const std::map<const GameObject*, Sighting>& sightings() const { return sightings_; }
  // The enemy the bot aims at this tick, only while its aim is up.
  const GameObject* aimedAt() const { return aiming_ ? target_ : nullptr; }

  // On: the bot drives the player's input. Off: the controls it held are let go.
  void setEnabled(bool on);
  bool enabled() const { return enabled_; }
  // One decision, before a frame.
  void tick();
  State state() const { return state_; }

  // Stuck for good (no way forward for a bounded time): the level is given up.
  bool gaveUp() const { return gaveUp_; }
  const std::string& reason() const { return reason_; }
  // Resets what the bot remembers of the level (a new level, a restart).
  void resetLevel();

 private:
  // The level as one tick sees it.
  struct View {
    World* w = nullptr;
    GameObject* player = nullptr;
    shooter::ShootBehaviour* shoot = nullptr;
    shooter::OrbitCamera* cam = nullptr;
    shooter::CoverBehaviour* cover = nullptr;
    shooter::InteractiveWeapon* wp = nullptr;
    bool empty = false;  // the weapon in hand is dry for good
    double now = 0;
    float health = 100;
    GameObject* enemy = nullptr;  // the one to fight or hunt, seen or not
    vec3 aimPoint{0};
    vec3 lens{0};           // where the camera will sit aimed at aimPoint ...
    bool haveLens = false;  // ... once the line of fire to it has been worked out
    Senses senses;
  };

  // One function per state.
  void findWeapon(View& v);
  void takeCover(View& v);
  void fight(View& v);
  void hunt(View& v);
  void reload(View& v);

  // Progress and hurt bookkeeping every tick; gives up when nothing moves on.
  void track(View& v);
  // Sight, cover spot and the rest of the senses, armed only.
  void look(View& v);
  // Shared by the states that stand their ground: leave a cover that sees nobody,
  // kneel while refilling in the open.
  void stance(View& v);

  // The controls the bot holds: the headless input, or in a window its own, seated in
  // the game's input override while the bot plays.
  HeadlessInput* controls();
  void setAxis(const char* name, float v);
  void setLook(float x, float y);
  void press(const char* name);
  void stopAiming();
  void releaseAll();
  bool moveTowards(World& w, GameObject& player, vec3 goal, double now);
  // The nearest enemy the bot can shoot at; else the nearest one it sees (visible false),
  // to be walked to until the line of fire clears; else the nearest of all.
  GameObject* nearestEnemy(View& v, vec3 from, bool& visible, vec3& aimPoint);
  // The human bot's pick: the nearest enemy on the screen now, else the one last seen.
  GameObject* nearestSeen(World& w, View& v, bool& visible, vec3& aimPoint);
  // Where the enemies are on average, as far as the bot knows; false when it knows none.
  bool foesCentre(World& w, vec3& centre) const;
  // A spot behind low cover between the player and the enemies; false when none.
  bool coverSpot(World& w, vec3 from, float health, vec3& spot, vec3& wall);
  void humanFight(View& v, vec3 eye, vec2 err);
  void humanHunt(View& v);

  Game& game_;
  Kind kind_ = Kind::Default;
  HumanLimits limits_;
  HumanAim aim_{limits_};
  Random rng_;
  std::map<const GameObject*, Sighting> sightings_;
  double scanTurned_ = 0;  // degrees the human bot has looked round without a sighting
  vec3 wanderGoal_{0};
  double wanderUntil_ = 0;
  const GameObject* aimedEnemy_ = nullptr;
  std::unique_ptr<HeadlessInput> own_;
  State state_ = State::FindWeapon;
  bool enabled_ = false;
  bool gaveUp_ = false;
  std::string reason_;
  std::vector<const char*> pressed_;  // buttons pressed last tick go up in this one

  // Walking: the path, and getting unstuck.
  NavPath path_;
  size_t pathAt_ = 0;
  vec3 pathGoal_{1e9f};
  double repathAt_ = 0;
  vec3 lastPos_{0};
  double movedCheckAt_ = 0;
  int stuckCount_ = 0;
  double sidestepUntil_ = 0;
  vec3 sidestep_{0};

  // Progress towards a win, and what hurt.
  bool started_ = false;
  double lastProgress_ = 0;
  int lastEnemies_ = -1;
  int lastHits_ = 0;
  float lastHealth_ = 100;
  double hurtAt_ = -100;
  double unarmedSince_ = -1;

  // Fighting: who is in the sights, who was seen when.
  bool aiming_ = false;
  const GameObject* target_ = nullptr;
  double now_ = 0;
  std::map<const GameObject*, double> seenAt_;
  struct Line {
    double at = -100;  // last tick the line of fire was clear
    vec3 point{0}, lens{0};
  };
  std::map<const GameObject*, Line> fireAt_;
  double lastSeenAt_ = 0;

  // Cover.
  double coverUntil_ = 0;
  bool crouchPressed_ = false;  // a press needs a release before the next
  vec3 coverSpot_{0}, coverWall_{0};
  bool haveSpot_ = false;
  double spotChosenAt_ = -100;
  double inCoverSince_ = -1;
  double coverBrokenUntil_ = 0;
  vec3 badWall_{1e9f};            // a wall that did not cover, left alone for a while
  std::vector<CoverWall> walls_;  // kept: refilled without allocating during play
  double badWallUntil_ = 0;
};

// Plays one level chosen through the main menu with the bot and prints its outcome:
// "level N: won in S s", "level N: lost in S s" or "level N: gave up after S s (why)".
// Returns 0 for a win.
int runAutoplay(Game& g, int level);

}  // namespace tz
