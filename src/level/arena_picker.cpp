#include "level/arena_picker.h"

#include <fstream>
#include <iterator>
#include <map>

#include "engine/audio_source.h"
#include "engine/nav/nav_world.h"
#include "engine/prefs.h"
#include "engine/registry.h"
#include "engine/world.h"
#include "level/arena_library.h"
#include "state/keys.h"
#include "state/selected_level.h"

namespace tz {

static Registrar<ArenaPicker> reg("ArenaPicker");

namespace {

void placeAll(const std::vector<GameObject*>& objects, const std::vector<vec3>& points) {
  for (size_t i = 0; i < objects.size() && i < points.size(); ++i)
    if (objects[i]) objects[i]->setLocalPosition(points[i]);
}

}  // namespace

void ArenaPicker::create() {
  World& w = world();
  const ArenaLibrary& lib = ArenaLibrary::of(w);
  const int level = SelectedLevel::value();
  const auto [arena, light] = lib.pick(level);
  arena_ = arena->name;
  light_ = light->name;
  missing_.clear();

  readSceneModels(*arena->scene);
  instantiateScene(w, *arena->scene, gameObject().sceneIndex);
  for (const ObjectEdit& e : arena->place) ArenaLibrary::apply(w, e, &missing_);
  for (const ObjectEdit& e : light->edits) ArenaLibrary::apply(w, e, &missing_);
  placeAll(playerSpawns, arena->playerSpawns);
  placeAll(enemies, arena->enemySpawns);
  placeAll(weapons, arena->weapons);

  // Kinds go to every slot, so a restart or a later wake finds them; the log counts the
  // enemies this level wakes (the controller's rule: slots 0 to "enemycounterzs").
  const int last = w.prefs().get(keys::kEnemyCounterZs);
  std::map<std::string, int> counts;
  for (size_t s = 0; s < enemies.size(); ++s) {
    const EnemyKind& k = lib.kind(level, int(s));
    if (enemies[s]) ArenaLibrary::apply(w, *enemies[s], k.sets, &missing_);
    if (last >= 0 && last <= 15 && int(s) <= last) ++counts[k.name];
  }

  // The bake tool writes one mesh per arena beside the arena files; the navigation uses
  // it only when it was baked from the geometry this scene now has.
  std::ifstream nav(w.assets().file("arenas/" + arena->name + ".nav"), std::ios::binary);
  if (nav)
    w.system<NavWorld>().offerBaked(
        std::vector<unsigned char>(std::istreambuf_iterator<char>(nav), std::istreambuf_iterator<char>()));

  if (ambience && !arena->ambience.empty()) {
    ambience->clip = w.assets().clip(arena->ambience);
    ambience->loop = true;
    ambience->play();
  }

  w.app().log("level " + std::to_string(level) + ": arena " + arena_ + " (" + light_ + ")");
  std::string line = "enemy kinds:";
  for (const auto& [name, n] : counts)
    line += (line.back() == ':' ? " " : ", ") + name + " " + std::to_string(n);
  w.app().log(line);
}

}  // namespace tz
