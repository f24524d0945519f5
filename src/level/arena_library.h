#pragma once
// The level's arenas, light presets and enemy kinds, read from assets/arenas/ (format:
// docs/art.md, "Arenas"). Everything is checked when the library is first made, at start-up,
// so a bad file stops the run before play; an error names the file and the field.
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "engine/math.h"
#include "engine/scene_loader.h"
#include "engine/world.h"

namespace tz {

struct FieldInfo;
class GameObject;

// A field of the first component of a class on an object, as the scene format's "set".
struct FieldSet {
  std::string cls;
  const FieldInfo* field = nullptr;
  nlohmann::json value;
};

// Changes to one object of the level scene, found by its path from the scene root.
struct ObjectEdit {
  std::string path;
  std::optional<vec3> position, rotation;
  std::optional<bool> active;
  std::vector<FieldSet> sets;
};

struct LightPreset {
  std::string name;
  std::vector<ObjectEdit> edits;
  bool lampsLit = false;
};

struct EnemyKind {
  std::string name;
  std::vector<FieldSet> sets;  // on the enemy object's own components
};

struct Arena {
  std::string name, file;
  std::vector<const LightPreset*> lights;  // in the order levels go through them
  std::string ambience;                    // a looping clip, or none
  std::vector<ObjectEdit> place;           // the level scene's own objects, moved for this arena
  std::vector<vec3> playerSpawns, enemySpawns, weapons;  // empty: the scene's own stay
  nlohmann::json doc;                                    // the arena's objects; `scene` points into it
  std::optional<PreparedScene> scene;
};

class ArenaLibrary : public System {
 public:
  explicit ArenaLibrary(World& w);
  // The world's library, read on first use (the game does that at start-up).
  static ArenaLibrary& of(World& w) { return w.system<ArenaLibrary>(); }

  struct Pick {
    const Arena* arena;
    const LightPreset* light;
  };
  // Level L (1 and up; lower counts as 1) plays arena L - 1 of the order, cycling, under
  // that arena's lights in turn: two levels in a row never share an arena.
  Pick pick(int level) const;
  // The kind of the enemy in a slot (0..15) at a level.
  const EnemyKind& kind(int level, int slot) const;

  const std::vector<std::unique_ptr<Arena>>& arenas() const { return arenas_; }
  const std::vector<std::unique_ptr<EnemyKind>>& kinds() const { return kinds_; }
  const std::vector<std::unique_ptr<LightPreset>>& lights() const { return lights_; }

  // Applies edits and sets; what names no object or component of the scene is listed in
  // `missing` (the game itself carries on without it).
  static void apply(World& w, const ObjectEdit& e, std::vector<std::string>* missing = nullptr);
  static void apply(World& w, GameObject& o, const std::vector<FieldSet>& sets,
                    std::vector<std::string>* missing = nullptr);
  static GameObject* findPath(World& w, const std::string& path);

 private:
  struct Mix {
    int fromLevel;
    std::vector<const EnemyKind*> slots;
  };
  std::vector<std::unique_ptr<LightPreset>> lights_;
  std::vector<std::unique_ptr<EnemyKind>> kinds_;
  std::vector<std::unique_ptr<Arena>> arenas_;
  std::vector<Mix> mix_;  // by fromLevel, rising
};

}  // namespace tz
