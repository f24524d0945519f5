#include "level/arena_library.h"

#include <algorithm>
#include <map>

#include "engine/component.h"
#include "engine/data_file.h"
#include "engine/field_codec.h"
#include "engine/object.h"
#include "engine/registry.h"

namespace tz {

namespace {

using nlohmann::json;

constexpr int kSlots = 16;

// Values in arena data are plain or name assets: they point at no scene object.
class AssetResolver : public RefResolver {
 public:
  explicit AssetResolver(World& w) : w_(w) {}
  std::string no() { return "arena data names assets, not scene objects"; }
  std::string checkObject(const std::string&) override { return no(); }
  std::string checkComponent(const std::string&, const ComponentTest&) override { return no(); }
  std::string checkClip(const std::string& a) override {
    return w_.assets().exists(a) ? "" : "missing or unreadable clip \"" + a + "\"";
  }
  std::string checkTexture(const std::string& a) override {
    return w_.assets().exists(a) ? "" : "missing or unreadable texture \"" + a + "\"";
  }
  std::string checkMaterial(const std::string& n) override {
    return w_.hasMaterial(n) ? "" : "unknown material \"" + n + "\"";
  }
  std::string checkBinding(const json&) override { return no(); }
  std::string checkMesh(const std::string& n) override {
    return w_.assets().meshExists(n) ? "" : "unknown mesh \"" + n + "\"";
  }
  GameObject* object(const std::string&) override { return nullptr; }
  Component* component(const std::string&, const ComponentTest&) override { return nullptr; }
  const AudioClip* clip(const std::string& a) override { return w_.assets().clip(a); }
  const Texture* texture(const std::string& a) override { return w_.assets().texture(a); }
  Material* material(const std::string& n) override { return w_.material(n); }
  Binding binding(const json&) override { return {}; }

 private:
  World& w_;
};

// One file's checks: each error is "FILE: field "PLACE": WHAT".
struct Reader {
  World& w;
  std::string label;

  [[noreturn]] void fail(const std::string& place, const std::string& what) const {
    throw SceneError(label + ": field \"" + place + "\": " + what);
  }
  const json& need(const json& j, const char* key, const std::string& place) const {
    if (!j.is_object() || !j.contains(key)) fail(place.empty() ? key : place + "." + key, "missing");
    return j[key];
  }
  vec3 point(const json& j, const std::string& place) const {
    std::string e = expectVec(j, 3);
    if (!e.empty()) fail(place, e);
    return {j[0].get<float>(), j[1].get<float>(), j[2].get<float>()};
  }
  std::vector<vec3> points(const json& j, const char* key, size_t count) const {
    std::vector<vec3> out;
    if (!j.contains(key)) return out;
    const json& a = j[key];
    if (!a.is_array() || a.size() != count)
      fail(key, "expected an array of " + std::to_string(count) + " points, one for each of the level's");
    for (size_t i = 0; i < a.size(); ++i)
      out.push_back(point(a[i], std::string(key) + "[" + std::to_string(i) + "]"));
    return out;
  }
  std::vector<FieldSet> sets(const json& j, const std::string& place) const {
    std::vector<FieldSet> out;
    if (!j.is_object()) fail(place, "expected an object of \"Class.field\": value");
    AssetResolver r(w);
    for (auto& [key, value] : j.items()) {
      const std::string at = place + "." + key;
      const size_t dot = key.find('.');
      if (dot == std::string::npos) fail(at, "expected \"Class.field\"");
      FieldSet s;
      s.cls = key.substr(0, dot);
      const ClassInfo* info = Registry::instance().find(s.cls);
      if (!info) fail(at, "unknown class \"" + s.cls + "\"");
      s.field = info->field(key.substr(dot + 1));
      if (!s.field) fail(at, "class \"" + s.cls + "\" has no field \"" + key.substr(dot + 1) + "\"");
      if (std::string e = s.field->check(value, r); !e.empty()) fail(at, e);
      s.value = value;
      out.push_back(std::move(s));
    }
    return out;
  }
  std::vector<ObjectEdit> edits(const json& j, const std::string& place) const {
    std::vector<ObjectEdit> out;
    if (!j.is_object()) fail(place, "expected an object of object paths");
    for (auto& [path, e] : j.items()) {
      const std::string at = place + "." + path;
      if (!e.is_object()) fail(at, "expected an object");
      ObjectEdit edit;
      edit.path = path;
      for (auto& [k, v] : e.items()) {
        if (k == "position") {
          edit.position = point(v, at + ".position");
        } else if (k == "rotation") {
          edit.rotation = point(v, at + ".rotation");
        } else if (k == "active") {
          if (!v.is_boolean()) fail(at + ".active", "expected true or false");
          edit.active = v.get<bool>();
        } else if (k == "set") {
          edit.sets = sets(v, at + ".set");
        } else {
          fail(at + "." + k, "unknown key (position, rotation, active, set)");
        }
      }
      out.push_back(std::move(edit));
    }
    return out;
  }
};

}  // namespace

ArenaLibrary::ArenaLibrary(World& w) {
  const std::string indexLabel = w.assets().file("arenas/arenas.json").string();
  const json index = readDataFile(w.assets().file("arenas/arenas.json"));
  Reader in{w, indexLabel};

  std::map<std::string, const LightPreset*> lightByName;
  for (auto& [name, l] : in.need(index, "lights", "").items()) {
    auto p = std::make_unique<LightPreset>();
    p->name = name;
    const std::string at = "lights." + name;
    if (l.contains("lamps")) {
      if (!l["lamps"].is_boolean()) in.fail(at + ".lamps", "expected true or false");
      p->lampsLit = l["lamps"].get<bool>();
    }
    p->edits = in.edits(in.need(l, "objects", at), at + ".objects");
    lightByName[name] = p.get();
    lights_.push_back(std::move(p));
  }

  std::map<std::string, const EnemyKind*> kindByName;
  for (auto& [name, k] : in.need(index, "kinds", "").items()) {
    auto p = std::make_unique<EnemyKind>();
    p->name = name;
    p->sets = in.sets(in.need(k, "set", "kinds." + name), "kinds." + name + ".set");
    kindByName[name] = p.get();
    kinds_.push_back(std::move(p));
  }
  if (kinds_.empty()) in.fail("kinds", "at least one kind");

  const json& mix = in.need(index, "mix", "");
  if (!mix.is_array() || mix.empty()) in.fail("mix", "expected a non-empty array");
  for (size_t i = 0; i < mix.size(); ++i) {
    const std::string at = "mix[" + std::to_string(i) + "]";
    Mix m;
    const json& from = in.need(mix[i], "fromLevel", at);
    if (std::string e = expectInteger<int>(from); !e.empty()) in.fail(at + ".fromLevel", e);
    m.fromLevel = from.get<int>();
    if (i == 0 ? m.fromLevel != 1 : m.fromLevel <= mix_.back().fromLevel)
      in.fail(at + ".fromLevel", i == 0 ? "the first mix starts at level 1" : "levels must rise");
    const json& slots = in.need(mix[i], "slots", at);
    if (!slots.is_array() || slots.size() != kSlots)
      in.fail(at + ".slots", "expected the kinds of the 16 slots");
    for (const json& s : slots) {
      auto it = s.is_string() ? kindByName.find(s.get<std::string>()) : kindByName.end();
      if (it == kindByName.end()) in.fail(at + ".slots", "unknown kind " + s.dump());
      m.slots.push_back(it->second);
    }
    mix_.push_back(std::move(m));
  }

  const json templates = index.value("templates", json::object());
  const json& order = in.need(index, "order", "");
  if (!order.is_array() || order.size() < 2) in.fail("order", "expected the names of two or more arenas");
  for (const json& n : order) {
    if (!n.is_string()) in.fail("order", "expected arena names");
    auto a = std::make_unique<Arena>();
    a->name = n.get<std::string>();
    for (const auto& other : arenas_)
      if (other->name == a->name) in.fail("order", "\"" + a->name + "\" twice");
    a->file = w.assets().file("arenas/" + a->name + ".json").string();
    const json src = readDataFile(a->file);
    Reader ar{w, a->file};
    const json& lights = ar.need(src, "lights", "");
    if (!lights.is_array() || lights.empty())
      ar.fail("lights", "expected the names of one or more light presets");
    for (const json& l : lights) {
      auto it = l.is_string() ? lightByName.find(l.get<std::string>()) : lightByName.end();
      if (it == lightByName.end()) ar.fail("lights", "unknown light preset " + l.dump());
      a->lights.push_back(it->second);
    }
    if (src.contains("ambience")) {
      const json& amb = src["ambience"];
      AssetResolver r(w);
      if (!amb.is_string()) ar.fail("ambience", "expected a clip");
      if (std::string e = r.checkClip(amb.get<std::string>()); !e.empty()) ar.fail("ambience", e);
      a->ambience = amb.get<std::string>();
    }
    if (src.contains("place")) a->place = ar.edits(src["place"], "place");
    a->playerSpawns = ar.points(src, "playerSpawns", 10);
    a->enemySpawns = ar.points(src, "enemySpawns", kSlots);
    a->weapons = ar.points(src, "weapons", 18);
    for (auto& [k, v] : src.items())
      if (k != "about" && k != "lights" && k != "ambience" && k != "place" && k != "playerSpawns" &&
          k != "enemySpawns" && k != "weapons" && k != "templates" && k != "materials" && k != "objects")
        ar.fail(k, "unknown key");
    // The arena's objects are a scene of their own, with the shared prop templates.
    json tpl = templates;
    const json own = src.value("templates", json::object());
    for (auto& [k, v] : own.items()) tpl[k] = v;
    a->doc = {{"templates", tpl},
              {"materials", src.value("materials", json::object())},
              {"objects", ar.need(src, "objects", "")}};
    a->scene.emplace(prepareScene(w, a->doc, a->file, ModelCheck::Container));
    arenas_.push_back(std::move(a));
  }
}

ArenaLibrary::Pick ArenaLibrary::pick(int level) const {
  const size_t i = size_t(std::max(level, 1) - 1);
  const Arena& a = *arenas_[i % arenas_.size()];
  return {&a, a.lights[(i / arenas_.size()) % a.lights.size()]};
}

const EnemyKind& ArenaLibrary::kind(int level, int slot) const {
  const Mix* m = &mix_.front();
  for (const Mix& x : mix_)
    if (x.fromLevel <= level) m = &x;
  return *m->slots[size_t(std::clamp(slot, 0, kSlots - 1))];
}

GameObject* ArenaLibrary::findPath(World& w, const std::string& path) {
  const size_t slash = path.find('/');
  const std::string root = path.substr(0, slash);
  for (GameObject* o : w.roots())
    if (o->name == root) return slash == std::string::npos ? o : o->findChildPath(path.substr(slash + 1));
  return nullptr;
}

void ArenaLibrary::apply(World& w, GameObject& o, const std::vector<FieldSet>& sets,
                         std::vector<std::string>* missing) {
  AssetResolver r(w);
  for (const FieldSet& s : sets) {
    const ClassInfo* info = Registry::instance().find(s.cls);
    Component* target = nullptr;
    for (const auto& c : o.components())
      if (info && info->isA(*c)) {
        target = c.get();
        break;
      }
    if (target) {
      s.field->apply(*target, s.value, r);
    } else if (missing) {
      missing->push_back(o.name + ": no " + s.cls);
    }
  }
}

void ArenaLibrary::apply(World& w, const ObjectEdit& e, std::vector<std::string>* missing) {
  GameObject* o = findPath(w, e.path);
  if (!o) {
    if (missing) missing->push_back(e.path + ": no such object");
    return;
  }
  if (e.position) o->setLocalPosition(*e.position);
  if (e.rotation) o->setLocalRotation(quatFromEuler(*e.rotation));
  if (e.active) o->setActive(*e.active);
  apply(w, *o, e.sets, missing);
}

}  // namespace tz
