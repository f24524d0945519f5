#include "engine/scene_loader.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "engine/asset_check.h"
#include "engine/component.h"
#include "engine/model/gltf_loader.h"
#include "engine/model/model_cache.h"
#include "engine/registry.h"
#include "engine/render.h"
#include "engine/scene_nodes.h"
#include "engine/settings.h"
#include "engine/world.h"

namespace tz {

using nlohmann::json;

// The constructors and the destructor are defined here, where Data is a complete type, because
// unique_ptr needs that to destroy it.
PreparedScene::PreparedScene(std::unique_ptr<Data> d) : d_(std::move(d)) {}
PreparedScene::PreparedScene(PreparedScene&&) noexcept = default;
PreparedScene& PreparedScene::operator=(PreparedScene&&) noexcept = default;
PreparedScene::~PreparedScene() = default;
// A scene that has been moved from holds no data, so label() and objectCount() must not be called
// on it.
const std::string& PreparedScene::label() const { return d_->label; }
std::size_t PreparedScene::objectCount() const { return d_->nodes.size(); }

namespace {

using Data = PreparedScene::Data;

// Scenes are checked side by side at start-up (SceneService::checkAll).
const Component& prototypeOf(const ClassInfo& info) {
  // Each class gets one instance, made at the first request and kept, so that a reference can be
  // tested before live components exist. The lock covers the lookup and the creation. The returned
  // reference stays valid because the map owns each instance through a pointer.
  static std::mutex mutex;
  static std::map<const ClassInfo*, std::unique_ptr<Component>> protos;
  std::lock_guard<std::mutex> lock(mutex);
  auto& p = protos[&info];
  if (!p) p = Registry::instance().create(info);
  return *p;
}

// Waits for each model read in file order and fails at the first that cannot be used.
void awaitReads(const Data& d, const std::vector<Data::ModelUse>& uses,
                const std::vector<ModelFuture>& reads) {
  // `uses` and `reads` match by index. Waiting in list order makes the reported error the same on
  // every run, whichever read finishes first. With no reads, as after a container check, nothing
  // happens.
  for (std::size_t i = 0; i < reads.size(); ++i) {
    try {
      reads[i].get();
    } catch (const ModelError& e) {
      d.fail(uses[i].node, e.what(), uses[i].component, uses[i].field);
    }
  }
}

// Reference resolution ------------------------------------------------------------

class NodeResolver : public RefResolver {
 public:
  NodeResolver(World& w, const Data& d) : world_(w), d_(d) {}
  // The node that "." and "./" start from. It must be set before a node's fields are checked or
  // applied; at -1 those paths find nothing.
  int self = -1;
  const std::vector<GameObject*>* live = nullptr;  // set while creating

  // Returns a node index, or -1 when a step fails. From node 3 with parent 1, "./../Door" goes to
  // 3, then 1, then to the child of 1 named Door. A path without "./" starts at the roots, so a
  // bare ".." finds nothing.
  int find(std::string_view path) const {
    if (path.empty()) return -1;
    if (path == ".") return self;
    int cur = -1;
    std::size_t start = 0;
    if (path.substr(0, 2) == "./") {
      cur = self;
      start = 2;
    }
    for (;;) {
      std::size_t end = path.find('/', start);
      std::string_view part = path.substr(start, end == std::string_view::npos ? end : end - start);
      int next = -1;
      if (part == "..") {
        // A root's parent is -1, so climbing above it ends the search as not found.
        next = cur >= 0 ? d_.nodes[cur].parent : -1;
      } else {
        // When siblings share a name, the first one in scene order is taken.
        for (int c : cur >= 0 ? d_.nodes[cur].children : d_.roots)
          if (d_.nodes[c].name == part) {
            next = c;
            break;
          }
      }
      if (next < 0) return -1;
      cur = next;
      if (end == std::string_view::npos) return cur;
      start = end + 1;
    }
  }

  // "Door#Lock" gives the path "Door" and the class "Lock". Without "#" the class stays empty,
  // which the callers treat as any class. `path` is a view into `ref` and must not outlive it.
  static void split(std::string_view ref, std::string_view& path, std::string& cls) {
    auto hash = ref.find('#');
    path = ref.substr(0, hash);
    cls = hash == std::string_view::npos ? "" : std::string(ref.substr(hash + 1));
  }

  // As with the other checks here, an empty text means success and anything else is the error to
  // report.
  std::string checkObject(const std::string& path) override {
    return find(path) >= 0 ? "" : "no object \"" + path + "\" in this scene";
  }

  // Follows the same search as component(), but tests a prototype of each class in place of the
  // live component. The two must stay in step, or a reference could pass here and resolve to null
  // later.
  std::string checkComponent(const std::string& ref, const ComponentTest& test) override {
    std::string_view path;
    std::string cls;
    split(ref, path, cls);
    int n = find(path);
    if (n < 0) return "no object \"" + std::string(path) + "\" in this scene";
    for (auto& c : d_.nodes[n].comps) {
      if (!cls.empty() && c.info->name != cls) continue;
      if (test(prototypeOf(*c.info))) return "";
    }
    return "object \"" + std::string(path) + "\" has no fitting component" + (cls.empty() ? "" : " " + cls);
  }

  std::string checkClip(const std::string& asset) override {
    if (!exists(asset)) return "missing or unreadable clip \"" + asset + "\"";
    return checkAsset("clip", asset);
  }
  std::string checkTexture(const std::string& asset) override {
    if (!exists(asset)) return "missing or unreadable texture \"" + asset + "\"";
    return checkAsset("texture", asset);
  }
  // The loaders would take a broken file silently (a white texture, a silent clip).
  // Each file is looked at once a scene.
  std::string checkAsset(const char* kind, const std::string& asset) {
    const std::string file = world_.assets().file(asset).string();
    if (!seenAssets_.insert(file).second) return "";
    if (auto why = checkAssetFile(file); !why.empty())
      return std::string(kind) + " \"" + asset + "\": " + file + ": " + why;
    return "";
  }
  std::string checkMesh(const std::string& name) override {
    if (!world_.assets().meshExists(name))
      return "unknown mesh \"" + name +
             "\": not a primitive (box, plane, sphere, capsule, cylinder) "
             "nor a .gltf or .glb file under the assets";
    if (!isModelPath(name)) return "";
    // A bad model is reported at its first use; later uses name the same file.
    std::string file = world_.assets().file(name).string();
    if (!seenModels_.insert(file).second) return "";
    if (modelCheck == ModelCheck::Container) {
      if (auto e = checkGltfContainer(file); !e.empty()) return e;
    } else {
      // Read on the cache's threads while the check goes on; see awaitModels().
      reads_.push_back(prefetchModel(file));
    }
    modelUses_.push_back({self, component_, field_, std::move(file)});
    return "";
  }

  // The field being checked, for the models it names.
  void atField(std::string_view component, std::string_view field) {
    component_ = component;
    field_ = field;
  }
  // With ModelCheck::Full: waits for the models named so far and throws at the first
  // that does not read, the error a check that read each model at its field would
  // have stopped at.
  void awaitModels() const { awaitReads(d_, modelUses_, reads_); }
  // Empties the list, so it must come after awaitModels(), which reads it.
  std::vector<Data::ModelUse> takeModelUses() { return std::move(modelUses_); }
  ModelCheck modelCheck = ModelCheck::Full;
  std::string checkMaterial(const std::string& name) override {
    // A name may come from this scene or from materials the world already has.
    return d_.materials->contains(name) || world_.hasMaterial(name) ? "" : "no material \"" + name + "\"";
  }

  std::string checkBinding(const json& j) override {
    // binding() reads "target" and "op" without testing them again, so their presence and type are
    // settled here.
    if (!j.is_object() || !j.contains("target") || !j["target"].is_string() || !j.contains("op") ||
        !j["op"].is_string())
      return "expected {\"target\": \"path#Class\", \"op\": \"name\", \"arg\": ...}";
    for (auto it = j.begin(); it != j.end(); ++it)
      if (it.key() != "target" && it.key() != "op" && it.key() != "arg")
        return "unknown key \"" + it.key() + "\" in a binding";
    std::string_view path;
    std::string cls;
    split(j["target"].get_ref<const std::string&>(), path, cls);
    int n = find(path);
    if (n < 0) return "no object \"" + std::string(path) + "\" in this scene";
    const std::string& op = j["op"].get_ref<const std::string&>();
    // A binding without "arg" keeps None and therefore fits only operations that take no argument.
    ArgKind want = ArgKind::None;
    if (const json* arg = member(j, "arg")) {
      if (arg->is_number_integer()) {
        // The range is tested because binding() later reads the value as an int.
        if (auto e = expectInteger<int>(*arg); !e.empty()) return "a binding's \"arg\": " + e;
        want = ArgKind::Int;
      } else if (arg->is_string()) {
        want = ArgKind::Text;
      } else {
        return "a binding's \"arg\" is an integer or a text";
      }
    }
    for (auto& c : d_.nodes[n].comps) {
      if (!cls.empty() && c.info->name != cls) continue;
      if (const OpInfo* o = c.info->op(op)) {
        // The first component with the operation decides, even if its argument does not fit and a
        // later one would. binding() also stops at the first one that has the operation.
        if (o->arg != want)
          return "operation " + c.info->name + "." + op + " takes " + argKindName(o->arg) +
                 ", the binding gives " + argKindName(want);
        return "";
      }
    }
    return "object \"" + std::string(path) + "\" has no operation \"" + op + "\"" +
           (cls.empty() ? "" : " on " + cls);
  }

  GameObject* object(const std::string& path) override {
    int n = find(path);
    return n >= 0 ? (*live)[n] : nullptr;
  }

  // Needs `live` to be set. A path or class that matches nothing gives null.
  Component* component(const std::string& ref, const ComponentTest& test) override {
    std::string_view path;
    std::string cls;
    split(ref, path, cls);
    int n = find(path);
    if (n < 0) return nullptr;
    for (auto& c : (*live)[n]->components()) {
      if (!cls.empty() && c->className() != cls) continue;
      if (test(*c)) return c.get();
    }
    return nullptr;
  }

  const AudioClip* clip(const std::string& asset) override { return world_.assets().clip(asset); }
  const Texture* texture(const std::string& asset) override { return world_.assets().texture(asset); }
  Material* material(const std::string& name) override { return world_.material(name); }

  // Expects JSON that passed checkBinding. If the path is not found, a default Binding is
  // returned.
  Binding binding(const json& j) override {
    Binding b;
    std::string_view path;
    std::string cls;
    split(j["target"].get_ref<const std::string&>(), path, cls);
    int n = find(path);
    if (n < 0) return b;
    b.op = j["op"].get<std::string>();
    for (auto& c : (*live)[n]->components()) {
      if (!cls.empty() && c->className() != cls) continue;
      if (c->classInfo() && c->classInfo()->op(b.op)) {
        b.target = c.get();
        break;
      }
    }
    if (const json* arg = member(j, "arg")) {
      if (arg->is_number_integer())
        b.arg = arg->get<int>();
      else
        b.arg = arg->get<std::string>();
    }
    return b;
  }

 private:
  // One look at the disk per asset path and check.
  bool exists(const std::string& asset) {
    // try_emplace inserts only a path not seen before, so the disk is asked just for fresh entries
    // and later checks reuse the answer.
    auto [it, fresh] = exists_.try_emplace(asset, false);
    if (fresh) it->second = world_.assets().exists(asset);
    return it->second;
  }

  World& world_;
  const Data& d_;
  std::unordered_map<std::string, bool> exists_;
  std::string_view component_, field_;  // point into the scene's data
  std::unordered_set<std::string> seenModels_, seenAssets_;
  std::vector<Data::ModelUse> modelUses_;
  std::vector<ModelFuture> reads_;  // one per use, with ModelCheck::Full
};

// Checking ---------------------------------------------------------------------------

bool isChildGlob(const json& e) {
  if (!e.is_string()) return false;
  const std::string& s = e.get_ref<const std::string&>();
  return s.size() >= 2 && s.compare(s.size() - 2, 2, "/*") == 0;
}

// An array element "Path/*" stands for every child of Path, in order; the expanded
// list is kept in the arena.
const json* expandChildGlobs(const json& v, const NodeResolver& r, Data& d) {
  if (!v.is_array() || std::none_of(v.begin(), v.end(), isChildGlob)) return &v;
  json out = json::array();
  for (auto& e : v) {
    if (!isChildGlob(e)) {
      out.push_back(e);
      continue;
    }
    const std::string& s = e.get_ref<const std::string&>();
    std::string base = s.substr(0, s.size() - 2);
    int n = r.find(base);
    if (n < 0) {
      out.push_back(base);  // reported as a missing object by the check
      continue;
    }
    for (int c : d.nodes[n].children)
      out.push_back(n == r.self ? "./" + d.nodes[c].name : base + "/" + d.nodes[c].name);
  }
  // The checked field keeps a pointer to the list, so it has to live in the arena, beyond this
  // call.
  d.arena.push_back(std::move(out));
  return &d.arena.back();
}

// Uses the same codecs that instantiateScene reads with, so a value is tested in the form in which
// it is used later. Any key other than "color" and "texture" is an error.
void checkMaterials(Data& d, NodeResolver& r) {
  for (auto m = d.materials->begin(); m != d.materials->end(); ++m) {
    if (!m->is_object()) throw SceneError(d.label + ": material \"" + m.key() + "\" must be an object");
    for (auto it = m->begin(); it != m->end(); ++it) {
      std::string e;
      if (it.key() == "color")
        e = FieldCodec<Color>::check(*it, r);
      else if (it.key() == "texture")
        e = FieldCodec<const Texture*>::check(*it, r);
      else
        e = "unknown key \"" + it.key() + "\"";
      if (!e.empty()) throw SceneError(d.label + ": material \"" + m.key() + "\": " + e);
    }
  }
}

// Matches each item to a field of its class and records the checked pairs in c.fields, the list
// instantiateScene applies. It appends, so it must run just once for each Data.
void checkFields(Data& d, NodeResolver& r) {
  for (int i = 0; i < static_cast<int>(d.nodes.size()); ++i) {
    r.self = i;
    for (auto& c : d.nodes[i].comps) {
      const std::string& cls = c.info->name;
      for (auto& item : c.items) {
        const std::string& k = *item.key;
        // "enabled" is handled before the field lookup, so it works for every class. The flag
        // becomes 1 or 0 in place of the -1 that means "not given".
        if (k == "enabled") {
          if (!item.value->is_boolean()) d.fail(i, "expected true or false", cls, k);
          c.enabled = item.value->get<bool>();
          continue;
        }
        const FieldInfo* f = c.info->field(k);
        if (!f) d.fail(i, "component \"" + cls + "\" has no field \"" + k + "\"");
        const json* v = expandChildGlobs(*item.value, r, d);
        // Must come before the check, because checkMesh stores these names with the model and a
        // failed read is reported at them much later.
        r.atField(cls, k);
        std::string e = f->check(*v, r);
        if (!e.empty()) d.fail(i, e, cls, k);
        c.fields.push_back({f, v});
      }
    }
  }
}

}  // namespace

namespace {

// `owned` is the document itself when the scene has to keep it alive, and null when the caller
// does. The order matters: all nodes must exist before fields are checked, since a reference may
// name an object further down the file.
PreparedScene prepare(World& w, const json& doc, const std::string& label, std::unique_ptr<json> owned,
                      ModelCheck models) {
  if (!doc.is_object()) throw SceneError(label + ": a scene file is a JSON object");
  for (auto it = doc.begin(); it != doc.end(); ++it)
    if (it.key() != "objects" && it.key() != "templates" && it.key() != "materials" && it.key() != "about")
      throw SceneError(label + ": unknown top-level key \"" + it.key() + "\"");
  // Static because the finished scene may keep a pointer to the empty object as its materials
  // after this function returns.
  static const json kEmptyObject = json::object(), kEmptyArray = json::array();
  auto d = std::make_unique<Data>();
  d->label = label;
  const json* templates = member(doc, "templates");
  if (!templates) templates = &kEmptyObject;
  if (!templates->is_object()) throw SceneError(label + ": \"templates\" must be an object");
  d->materials = member(doc, "materials");
  if (!d->materials) d->materials = &kEmptyObject;
  if (!d->materials->is_object()) throw SceneError(label + ": \"materials\" must be an object");
  const json* objects = member(doc, "objects");
  expandScene(*d, *templates, objects ? *objects : kEmptyArray);

  NodeResolver r(w, *d);
  r.modelCheck = models;
  checkMaterials(*d, r);
  try {
    checkFields(*d, r);
  } catch (const SceneError&) {
    // A model named before the failing field that does not read was the first error.
    r.awaitModels();
    // Reached only if the models read so far were all good; otherwise awaitModels() has thrown its
    // own, earlier error.
    throw;
  }
  // Success is reported only after the pending reads have finished. With a container check there
  // are none to wait for.
  r.awaitModels();
  d->models = r.takeModelUses();
  // Moving the pointer leaves the document where it is on the heap, so the nodes' pointers into it
  // stay valid.
  d->ownedDoc = std::move(owned);
  return PreparedScene(std::move(d));
}

}  // namespace

// Takes no ownership of `doc`: the caller must keep it alive and unchanged for as long as the
// returned scene is used.
PreparedScene prepareScene(World& w, const json& doc, const std::string& label, ModelCheck models) {
  return prepare(w, doc, label, nullptr, models);
}

PreparedScene prepareSceneFile(World& w, const std::filesystem::path& file, ModelCheck models) {
  auto doc = std::make_unique<json>(readDataFile(file));
  // Bound before the call because the order in which arguments are evaluated is not fixed, and
  // *doc next to std::move(doc) could meet an emptied pointer.
  const json& ref = *doc;
  return prepare(w, ref, file.string(), std::move(doc), models);
}

// Reads the models that the check recorded, for instance after a check that looked only at the
// containers. All reads are started before the first wait, so they can overlap.
void readSceneModels(const PreparedScene& scene) {
  const Data& d = scene.data();
  std::vector<ModelFuture> reads;
  for (auto& m : d.models) reads.push_back(prefetchModel(m.file));
  awaitReads(d, d.models, reads);
}

void prefetchSceneModels(const PreparedScene& scene) {
  for (auto& m : scene.data().models) prefetchModel(m.file);
}

std::vector<GameObject*> instantiateScene(World& w, const PreparedScene& scene, int sceneIndex) {
  const Data& d = scene.data();
  NodeResolver r(w, d);
  std::vector<GameObject*> live(d.nodes.size());
  r.live = &live;
  for (auto m = d.materials->begin(); m != d.materials->end(); ++m) {
    Material& mat = w.defineMaterial(m.key());
    if (const json* c = member(*m, "color")) FieldCodec<Color>::read(*c, mat.color, r);
    if (const json* t = member(*m, "texture")) {
      const Texture* tex = nullptr;
      FieldCodec<const Texture*>::read(*t, tex, r);
      mat.setTexture("_MainTex", tex);
    }
  }
  // Objects first (so every reference can resolve), inactive ones marked before
  // their components attach, so nothing is queued for creation too early.
  for (std::size_t i = 0; i < d.nodes.size(); ++i) {
    const Data::Node& n = d.nodes[i];
    GameObject* o = w.createObject(n.name, n.parent >= 0 ? live[n.parent] : nullptr);
    live[i] = o;
    o->sceneIndex = sceneIndex;
    o->tag = n.tag;
    o->layer = n.layer;
    if (n.hasPosition) o->setLocalPosition(n.position);
    if (n.hasRotation) o->setLocalRotation(quatFromEuler(n.rotation));
    if (n.hasScale) o->setLocalScale(n.scale);
    if (!n.active) o->setActive(false);
  }
  std::vector<Component*> made;
  for (std::size_t i = 0; i < d.nodes.size(); ++i)
    for (auto& c : d.nodes[i].comps) {
      auto comp = Registry::instance().create(*c.info);
      made.push_back(comp.get());
      live[i]->attach(std::move(comp));
    }
  std::unordered_map<const ClassInfo*, const json*> settings;
  std::size_t k = 0;
  for (std::size_t i = 0; i < d.nodes.size(); ++i) {
    r.self = static_cast<int>(i);
    for (auto& c : d.nodes[i].comps) {
      Component& comp = *made[k++];
      if (c.enabled >= 0) comp.enabled = c.enabled == 1;
      for (auto& f : c.fields) f.info->apply(comp, *f.value, r);
      auto [it, fresh] = settings.try_emplace(c.info, nullptr);
      if (fresh) it->second = w.settings().forClass(c.info->name);
      if (it->second)
        for (auto s = it->second->begin(); s != it->second->end(); ++s)
          c.info->field(s.key())->apply(comp, *s, r);
    }
  }
  std::vector<GameObject*> out;
  for (int i : d.roots) out.push_back(live[i]);
  return out;
}

std::vector<GameObject*> loadSceneJson(World& w, const json& doc, const std::string& label, int sceneIndex) {
  // The prepared scene is a temporary that lasts until instantiateScene returns, so `doc` is
  // needed only during this call.
  return instantiateScene(w, prepareScene(w, doc, label), sceneIndex);
}

std::vector<GameObject*> loadSceneFile(World& w, const std::filesystem::path& file, int sceneIndex) {
  return instantiateScene(w, prepareSceneFile(w, file), sceneIndex);
}

// Throws on the first error and drops the prepared scene otherwise, so no objects are created.
void checkSceneFile(World& w, const std::filesystem::path& file) { prepareSceneFile(w, file); }

}  // namespace tz
