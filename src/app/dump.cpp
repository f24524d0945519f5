/*
 * Collects scene, clock, preferences, app records and sound counts into one JSON object, then
 * writes it indented, with keys sorted by name rather than in the order set here.
 */
#include "app/dump.h"

#include <fstream>
#include <nlohmann/json.hpp>

#include "app/game.h"
#include "engine/prefs.h"
#include "engine/scene_service.h"

namespace tz {

bool writeDump(Game& g, const std::string& file) {
  World& w = g.world();
  nlohmann::json j;
  j["scene"] = w.scenes().currentName();
  j["frame"] = w.clock().frame();
  j["timeScale"] = w.clock().timeScale();
  j["gameTime"] = w.clock().gameTime();
  nlohmann::json prefs = nlohmann::json::object();
  // The type is stored beside the value so that an int 1 and a float 1 stay distinct.
  w.prefs().forEach([&](const std::string& k, const Prefs::Value& v) {
    if (auto* i = std::get_if<int32_t>(&v))
      prefs[k] = {{"type", "int"}, {"value", *i}};
    else if (auto* f = std::get_if<float>(&v))
      prefs[k] = {{"type", "float"}, {"value", *f}};
    else
      prefs[k] = {{"type", "text"}, {"value", std::get<std::string>(v)}};
  });
  j["prefs"] = prefs;
  j["log"] = w.app().logLines();
  j["opened"] = w.app().openedUrls();
  j["quit"] = w.app().quitRequested();
  j["audioPaused"] = w.audio().paused();
  if (auto* a = g.headlessAudio()) {
    nlohmann::json played = nlohmann::json::object();
    // A clip's first play finds no key and gives 0 + 1; its third gives 2 + 1 = 3.
    for (auto& p : a->plays()) played[p.clip->path()] = played.value(p.clip->path(), 0) + 1;
    j["played"] = played;
  }
  nlohmann::json objects = nlohmann::json::array();
  for (auto* o : w.roots()) objects.push_back(o->name);
  j["roots"] = objects;
  std::ofstream out(file);
  out << j.dump(2) << "\n";
  // A file that cannot be opened leaves the stream failed, which makes this false.
  return static_cast<bool>(out);
}

}  // namespace tz
