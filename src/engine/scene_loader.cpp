#include "engine/scene_loader.h"

#include <fstream>
#include <map>

#include "engine/component.h"
#include "engine/registry.h"
#include "engine/render.h"
#include "engine/settings.h"
#include "engine/world.h"

namespace tz {

using nlohmann::json;

namespace {

const Component& prototypeOf(const ClassInfo& info) {
  static std::map<const ClassInfo*, std::unique_ptr<Component>> protos;
  auto& p = protos[&info];
  if (!p) p = Registry::instance().create(info);
  return *p;
}

// Template expansion ------------------------------------------------------------

using Vars = std::map<std::string, json>;

json substitute(const json& j, const Vars& vars) {
  if (j.is_string()) {
    const std::string& s = j.get_ref<const std::string&>();
    if (s.size() > 2 && s.front() == '{' && s.back() == '}' && s.find('{', 1) == std::string::npos) {
      auto it = vars.find(s.substr(1, s.size() - 2));
      if (it != vars.end()) return it->second;  // a whole-value parameter keeps its JSON type
    }
    std::string out = s;
    for (auto& [k, v] : vars) {
      std::string key = "{" + k + "}";
      std::string text = v.is_string() ? v.get<std::string>() : v.dump();
      for (size_t pos = out.find(key); pos != std::string::npos; pos = out.find(key, pos + text.size()))
        out.replace(pos, key.size(), text);
    }
    return out;
  }
  if (j.is_array()) {
    json a = json::array();
    for (auto& e : j) a.push_back(substitute(e, vars));
    return a;
  }
  if (j.is_object()) {
    json o = json::object();
    for (auto& [k, v] : j.items()) o[k] = substitute(v, vars);
    return o;
  }
  return j;
}

class Expander {
 public:
  Expander(const json& templates, const std::string& label) : templates_(templates), label_(label) {}

  json expandList(const json& list, const std::string& where) {
    if (!list.is_array()) throw SceneError(label_ + ": " + where + ": \"objects\"/\"children\" must be an array");
    json out = json::array();
    for (auto& d : list) expandOne(d, where, out);
    return out;
  }

 private:
  void expandOne(const json& d, const std::string& where, json& out) {
    if (!d.is_object()) throw SceneError(label_ + ": " + where + ": an object description must be a JSON object");
    if (!d.contains("template")) {
      json o = d;
      if (o.contains("children")) o["children"] = expandList(o["children"], where + "/" + nameOf(o));
      out.push_back(std::move(o));
      return;
    }
    if (!d["template"].is_string()) throw SceneError(label_ + ": " + where + ": \"template\" must be a text");
    std::string tname = d["template"].get<std::string>();
    if (!templates_.contains(tname))
      throw SceneError(label_ + ": " + where + ": unknown template \"" + tname + "\"");
    if (++depth_ > 16) throw SceneError(label_ + ": " + where + ": templates nest too deeply");
    int repeat = 1;
    if (d.contains("repeat")) {
      if (!d["repeat"].is_number_integer() || d["repeat"].get<int>() < 0 || d["repeat"].get<int>() > 10000)
        throw SceneError(label_ + ": " + where + ": \"repeat\" must be an integer from 0 to 10000");
      repeat = d["repeat"].get<int>();
    }
    const json* each = d.contains("each") ? &d["each"] : nullptr;
    if (each && (!each->is_array() || static_cast<int>(each->size()) > repeat))
      throw SceneError(label_ + ": " + where + ": \"each\" must be an array of at most \"repeat\" entries");
    Vars base;
    if (d.contains("params")) {
      if (!d["params"].is_object()) throw SceneError(label_ + ": " + where + ": \"params\" must be an object");
      for (auto& [k, v] : d["params"].items()) base[k] = v;
    }
    for (int i = 0; i < repeat; ++i) {
      Vars vars = base;
      vars["i"] = std::to_string(i);
      vars["s"] = i == 0 ? std::string() : std::to_string(i);
      json o = substitute(templates_[tname], vars);
      if (!o.is_object()) throw SceneError(label_ + ": template \"" + tname + "\" must be a JSON object");
      json overlay = json::object();
      for (auto& [k, v] : d.items())
        if (k != "template" && k != "repeat" && k != "each" && k != "params") overlay[k] = v;
      if (each && i < static_cast<int>(each->size())) {
        if (!(*each)[i].is_object()) throw SceneError(label_ + ": " + where + ": \"each\" entries must be objects");
        for (auto& [k, v] : (*each)[i].items()) overlay[k] = v;
      }
      overlay = substitute(overlay, vars);
      applyOverlay(o, overlay, where);
      // The template may itself use templates below it.
      expandOne(o, where, out);
    }
    --depth_;
  }

  void applyOverlay(json& o, const json& overlay, const std::string& where) {
    for (auto& [k, v] : overlay.items()) {
      if (k == "set") {
        if (!v.is_object()) throw SceneError(label_ + ": " + where + ": \"set\" must be an object");
        for (auto& [path, value] : v.items()) setField(o, path, value, where);
      } else if (k == "add") {
        if (!v.is_array()) throw SceneError(label_ + ": " + where + ": \"add\" must be an array");
        for (auto& c : v) o["components"].push_back(c);
      } else if (k == "addChildren") {
        if (!v.is_array()) throw SceneError(label_ + ": " + where + ": \"addChildren\" must be an array");
        for (auto& c : v) o["children"].push_back(c);
      } else {
        o[k] = v;
      }
    }
  }

  // "Class.field" sets a field of the first component of that class.
  void setField(json& o, const std::string& path, const json& value, const std::string& where) {
    auto dot = path.find('.');
    if (dot == std::string::npos)
      throw SceneError(label_ + ": " + where + ": \"set\" keys are \"Class.field\", got \"" + path + "\"");
    std::string cls = path.substr(0, dot), field = path.substr(dot + 1);
    if (o.contains("components") && o["components"].is_array())
      for (auto& c : o["components"])
        if (c.is_object() && c.value("class", "") == cls) {
          c[field] = value;
          return;
        }
    throw SceneError(label_ + ": " + where + ": \"set\" names " + cls + ", which the template does not have");
  }

  static std::string nameOf(const json& o) {
    return o.contains("name") && o["name"].is_string() ? o["name"].get<std::string>() : "?";
  }

  const json& templates_;
  std::string label_;
  int depth_ = 0;
};

// Reference resolution ------------------------------------------------------------

struct DescNode {
  const json* desc;
  std::string name;
  std::string path;
  DescNode* parent = nullptr;
  std::vector<std::unique_ptr<DescNode>> children;
  std::vector<const ClassInfo*> classes;
  GameObject* live = nullptr;
};

class TreeResolver : public RefResolver {
 public:
  TreeResolver(World& w, std::vector<std::unique_ptr<DescNode>>& roots, const json& materials)
      : world_(w), roots_(roots), materials_(materials) {}
  DescNode* self = nullptr;

  DescNode* node(const std::string& path) {
    if (path.empty()) return nullptr;
    DescNode* cur = nullptr;
    size_t start = 0;
    std::string rest = path;
    if (path == ".") return self;
    if (path.rfind("./", 0) == 0) {
      cur = self;
      start = 2;
    }
    while (start <= path.size()) {
      size_t end = path.find('/', start);
      std::string part = path.substr(start, end == std::string::npos ? std::string::npos : end - start);
      DescNode* next = nullptr;
      if (part == "..") {
        next = cur ? cur->parent : nullptr;
      } else {
        auto& list = cur ? cur->children : roots_;
        for (auto& c : list)
          if (c->name == part) {
            next = c.get();
            break;
          }
      }
      if (!next) return nullptr;
      cur = next;
      if (end == std::string::npos) break;
      start = end + 1;
    }
    return cur;
  }

  static void split(const std::string& ref, std::string& path, std::string& cls) {
    auto hash = ref.find('#');
    path = ref.substr(0, hash);
    cls = hash == std::string::npos ? "" : ref.substr(hash + 1);
  }

  std::string checkObject(const std::string& path) override {
    return node(path) ? "" : "no object \"" + path + "\" in this scene";
  }

  const ClassInfo* pick(DescNode* n, const std::string& cls, const ComponentTest& test) {
    for (auto* info : n->classes) {
      if (!cls.empty() && info->name != cls) continue;
      if (test(prototypeOf(*info))) return info;
    }
    return nullptr;
  }

  std::string checkComponent(const std::string& ref, const ComponentTest& test) override {
    std::string path, cls;
    split(ref, path, cls);
    DescNode* n = node(path);
    if (!n) return "no object \"" + path + "\" in this scene";
    if (!pick(n, cls, test))
      return "object \"" + path + "\" has no fitting component" + (cls.empty() ? "" : " " + cls);
    return "";
  }

  std::string checkClip(const std::string& asset) override {
    return world_.assets().exists(asset) ? "" : "missing or unreadable clip \"" + asset + "\"";
  }
  std::string checkTexture(const std::string& asset) override {
    return world_.assets().exists(asset) ? "" : "missing or unreadable texture \"" + asset + "\"";
  }
  std::string checkMaterial(const std::string& name) override {
    return materials_.contains(name) || world_.hasMaterial(name) ? "" : "no material \"" + name + "\"";
  }

  std::string checkBinding(const json& j) override {
    if (!j.is_object() || !j.contains("target") || !j["target"].is_string() || !j.contains("op") ||
        !j["op"].is_string())
      return "expected {\"target\": \"path#Class\", \"op\": \"name\", \"arg\": ...}";
    for (auto& [k, v] : j.items())
      if (k != "target" && k != "op" && k != "arg") return "unknown key \"" + k + "\" in a binding";
    std::string path, cls;
    split(j["target"].get<std::string>(), path, cls);
    DescNode* n = node(path);
    if (!n) return "no object \"" + path + "\" in this scene";
    const std::string op = j["op"].get<std::string>();
    ArgKind want = ArgKind::None;
    if (j.contains("arg")) {
      if (j["arg"].is_number_integer())
        want = ArgKind::Int;
      else if (j["arg"].is_string())
        want = ArgKind::Text;
      else
        return "a binding's \"arg\" is an integer or a text";
    }
    for (auto* info : n->classes) {
      if (!cls.empty() && info->name != cls) continue;
      if (const OpInfo* o = info->op(op)) {
        if (o->arg != want)
          return "operation " + info->name + "." + op + " takes " + argKindName(o->arg) + ", the binding gives " +
                 argKindName(want);
        return "";
      }
    }
    return "object \"" + path + "\" has no operation \"" + op + "\"" + (cls.empty() ? "" : " on " + cls);
  }

  GameObject* object(const std::string& path) override {
    DescNode* n = node(path);
    return n ? n->live : nullptr;
  }

  Component* component(const std::string& ref, const ComponentTest& test) override {
    std::string path, cls;
    split(ref, path, cls);
    DescNode* n = node(path);
    if (!n || !n->live) return nullptr;
    for (auto& c : n->live->components()) {
      if (!cls.empty() && c->className() != cls) continue;
      if (test(*c)) return c.get();
    }
    return nullptr;
  }

  const AudioClip* clip(const std::string& asset) override { return world_.assets().clip(asset); }
  const Texture* texture(const std::string& asset) override { return world_.assets().texture(asset); }
  Material* material(const std::string& name) override { return world_.material(name); }

  Binding binding(const json& j) override {
    Binding b;
    std::string path, cls;
    split(j["target"].get<std::string>(), path, cls);
    DescNode* n = node(path);
    if (!n || !n->live) return b;
    b.op = j["op"].get<std::string>();
    for (auto& c : n->live->components()) {
      if (!cls.empty() && c->className() != cls) continue;
      if (c->classInfo() && c->classInfo()->op(b.op)) {
        b.target = c.get();
        break;
      }
    }
    if (j.contains("arg")) {
      if (j["arg"].is_number_integer())
        b.arg = j["arg"].get<int>();
      else
        b.arg = j["arg"].get<std::string>();
    }
    return b;
  }

 private:
  World& world_;
  std::vector<std::unique_ptr<DescNode>>& roots_;
  const json& materials_;
};

// Checking ---------------------------------------------------------------------------

const char* kObjectKeys[] = {"name", "tag", "layer", "active", "position", "rotation", "scale", "components", "children"};

std::string objErr(const std::string& label, const std::string& path, const std::string& what) {
  return label + ": object \"" + path + "\": " + what;
}

void buildTree(const json& list, DescNode* parent, std::vector<std::unique_ptr<DescNode>>& out,
               const std::string& label) {
  for (auto& d : list) {
    auto n = std::make_unique<DescNode>();
    n->desc = &d;
    std::string parentPath = parent ? parent->path + "/" : "";
    if (!d.contains("name") || !d["name"].is_string())
      throw SceneError(label + ": an object under \"" + (parent ? parent->path : std::string("(scene root)")) +
                       "\" has no \"name\" text");
    n->name = d["name"].get<std::string>();
    n->path = parentPath + n->name;
    n->parent = parent;
    for (auto& [k, v] : d.items()) {
      bool ok = false;
      for (auto* key : kObjectKeys) ok = ok || k == key;
      if (!ok) throw SceneError(objErr(label, n->path, "unknown key \"" + k + "\""));
    }
    auto need = [&](const char* key, bool good, const char* what) {
      if (d.contains(key) && !good) throw SceneError(objErr(label, n->path, std::string("\"") + key + "\" " + what));
    };
    need("tag", d.contains("tag") && d["tag"].is_string(), "must be a text");
    need("layer", d.contains("layer") && d["layer"].is_number_integer() && d["layer"].get<int>() >= 0 &&
                      d["layer"].get<int>() < 32,
         "must be an integer from 0 to 31");
    need("active", d.contains("active") && d["active"].is_boolean(), "must be true or false");
    need("position", d.contains("position") && expectVec(d["position"], 3).empty(), "must be 3 numbers");
    need("rotation", d.contains("rotation") && expectVec(d["rotation"], 3).empty(), "must be 3 numbers (degrees)");
    need("scale", d.contains("scale") && (d["scale"].is_number() || expectVec(d["scale"], 3).empty()),
         "must be a number or 3 numbers");
    need("components", d.contains("components") && d["components"].is_array(), "must be an array");
    need("children", d.contains("children") && d["children"].is_array(), "must be an array");
    if (d.contains("components"))
      for (auto& c : d["components"]) {
        if (!c.is_object() || !c.contains("class") || !c["class"].is_string())
          throw SceneError(objErr(label, n->path, "every component needs a \"class\" text"));
        const ClassInfo* info = Registry::instance().find(c["class"].get<std::string>());
        if (!info) throw SceneError(objErr(label, n->path, "unknown component \"" + c["class"].get<std::string>() + "\""));
        n->classes.push_back(info);
      }
    DescNode* raw = n.get();
    out.push_back(std::move(n));
    if (d.contains("children")) buildTree(d["children"], raw, raw->children, label);
  }
}

// An array element "Path/*" stands for every child of Path, in order.
json expandChildGlobs(const json& v, TreeResolver& r) {
  if (!v.is_array()) return v;
  bool any = false;
  for (auto& e : v)
    if (e.is_string() && e.get<std::string>().size() >= 2 &&
        e.get<std::string>().compare(e.get<std::string>().size() - 2, 2, "/*") == 0)
      any = true;
  if (!any) return v;
  json out = json::array();
  for (auto& e : v) {
    const std::string s = e.is_string() ? e.get<std::string>() : "";
    if (s.size() >= 2 && s.compare(s.size() - 2, 2, "/*") == 0) {
      std::string base = s.substr(0, s.size() - 2);
      DescNode* n = r.node(base);
      if (!n) {
        out.push_back(base);  // reported as a missing object by the check
        continue;
      }
      for (auto& c : n->children) out.push_back(n == r.self ? "./" + c->name : base + "/" + c->name);
    } else {
      out.push_back(e);
    }
  }
  return out;
}

template <class F>
void walk(std::vector<std::unique_ptr<DescNode>>& nodes, F&& f) {
  for (auto& n : nodes) {
    f(*n);
    walk(n->children, f);
  }
}

void checkTree(std::vector<std::unique_ptr<DescNode>>& roots, TreeResolver& r, const std::string& label,
               World& w) {
  walk(roots, [&](DescNode& n) {
    r.self = &n;
    const json& d = *n.desc;
    if (!d.contains("components")) return;
    for (size_t ci = 0; ci < d["components"].size(); ++ci) {
      const json& c = d["components"][ci];
      const ClassInfo* info = n.classes[ci];
      for (auto& [k, v] : c.items()) {
        if (k == "class") continue;
        if (k == "enabled") {
          if (!v.is_boolean())
            throw SceneError(objErr(label, n.path, "component \"" + info->name + "\", field \"enabled\": expected true or false"));
          continue;
        }
        const FieldInfo* f = info->field(k);
        if (!f) throw SceneError(objErr(label, n.path, "component \"" + info->name + "\" has no field \"" + k + "\""));
        std::string e = f->check(expandChildGlobs(v, r), r);
        if (!e.empty())
          throw SceneError(objErr(label, n.path, "component \"" + info->name + "\", field \"" + k + "\": " + e));
      }
      (void)w;
    }
  });
}

}  // namespace

PreparedScene prepareScene(World& w, const json& doc, const std::string& label) {
  if (!doc.is_object()) throw SceneError(label + ": a scene file is a JSON object");
  for (auto& [k, v] : doc.items())
    if (k != "objects" && k != "templates" && k != "materials" && k != "about")
      throw SceneError(label + ": unknown top-level key \"" + k + "\"");
  PreparedScene p;
  p.label = label;
  json templates = doc.value("templates", json::object());
  if (!templates.is_object()) throw SceneError(label + ": \"templates\" must be an object");
  p.materials = doc.value("materials", json::object());
  if (!p.materials.is_object()) throw SceneError(label + ": \"materials\" must be an object");
  Expander ex(templates, label);
  p.objects = ex.expandList(doc.value("objects", json::array()), "(scene root)");

  std::vector<std::unique_ptr<DescNode>> roots;
  buildTree(p.objects, nullptr, roots, label);
  TreeResolver r(w, roots, p.materials);
  for (auto& [name, m] : p.materials.items()) {
    if (!m.is_object()) throw SceneError(label + ": material \"" + name + "\" must be an object");
    for (auto& [k, v] : m.items()) {
      std::string e;
      if (k == "color")
        e = FieldCodec<Color>::check(v, r);
      else if (k == "texture")
        e = FieldCodec<const Texture*>::check(v, r);
      else
        e = "unknown key \"" + k + "\"";
      if (!e.empty()) throw SceneError(label + ": material \"" + name + "\": " + e);
    }
  }
  checkTree(roots, r, label, w);
  return p;
}

std::vector<GameObject*> instantiateScene(World& w, const PreparedScene& p, int sceneIndex) {
  std::vector<std::unique_ptr<DescNode>> roots;
  buildTree(p.objects, nullptr, roots, p.label);
  TreeResolver r(w, roots, p.materials);
  for (auto& [name, m] : p.materials.items()) {
    Material& mat = w.defineMaterial(name);
    if (m.contains("color")) FieldCodec<Color>::read(m["color"], mat.color, r);
    if (m.contains("texture")) {
      const Texture* t = nullptr;
      FieldCodec<const Texture*>::read(m["texture"], t, r);
      mat.setTexture("_MainTex", t);
    }
  }
  // Objects first (so every reference can resolve), inactive ones marked before
  // their components attach, so nothing is queued for creation too early.
  std::vector<std::pair<DescNode*, std::vector<Component*>>> made;
  walk(roots, [&](DescNode& n) {
    const json& d = *n.desc;
    GameObject* o = w.createObject(n.name, n.parent ? n.parent->live : nullptr);
    o->sceneIndex = sceneIndex;
    n.live = o;
    o->tag = d.value("tag", "");
    o->layer = d.value("layer", 0);
    if (d.contains("position")) o->localPosition = vec3(d["position"][0], d["position"][1], d["position"][2]);
    if (d.contains("rotation"))
      o->localRotation = quatFromEuler(vec3(d["rotation"][0], d["rotation"][1], d["rotation"][2]));
    if (d.contains("scale"))
      o->localScale = d["scale"].is_number() ? vec3(d["scale"].get<float>())
                                              : vec3(d["scale"][0], d["scale"][1], d["scale"][2]);
    if (!d.value("active", true)) o->setActive(false);
  });
  walk(roots, [&](DescNode& n) {
    const json& d = *n.desc;
    std::vector<Component*> comps;
    if (d.contains("components"))
      for (size_t ci = 0; ci < d["components"].size(); ++ci) {
        auto c = Registry::instance().create(*n.classes[ci]);
        comps.push_back(c.get());
        n.live->attach(std::move(c));
      }
    made.push_back({&n, comps});
  });
  for (auto& [n, comps] : made) {
    r.self = n;
    const json& d = *n->desc;
    for (size_t ci = 0; ci < comps.size(); ++ci) {
      const json& c = d["components"][ci];
      Component& comp = *comps[ci];
      const ClassInfo* info = n->classes[ci];
      for (auto& [k, v] : c.items()) {
        if (k == "class") continue;
        if (k == "enabled") {
          comp.enabled = v.get<bool>();
          continue;
        }
        info->field(k)->apply(comp, expandChildGlobs(v, r), r);
      }
      if (const json* s = w.settings().forClass(info->name))
        for (auto& [k, v] : s->items()) info->field(k)->apply(comp, v, r);
    }
  }
  std::vector<GameObject*> out;
  for (auto& n : roots) out.push_back(n->live);
  return out;
}

std::vector<GameObject*> loadSceneJson(World& w, const json& doc, const std::string& label, int sceneIndex) {
  auto p = prepareScene(w, doc, label);
  return instantiateScene(w, p, sceneIndex);
}

static json readJsonFile(const std::filesystem::path& file) {
  std::ifstream in(file);
  if (!in) throw SceneError(file.string() + ": cannot read the file");
  try {
    return json::parse(in);
  } catch (const std::exception& e) {
    throw SceneError(file.string() + ": malformed JSON: " + e.what());
  }
}

std::vector<GameObject*> loadSceneFile(World& w, const std::filesystem::path& file, int sceneIndex) {
  return loadSceneJson(w, readJsonFile(file), file.string(), sceneIndex);
}

void checkSceneFile(World& w, const std::filesystem::path& file) { prepareScene(w, readJsonFile(file), file.string()); }

}  // namespace tz
