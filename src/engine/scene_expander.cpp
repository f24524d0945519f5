// Template expansion: straight from the file's descriptions into scene nodes.
#include <algorithm>
#include <unordered_map>

#include "engine/scene_nodes.h"

namespace tz {

using nlohmann::json;
using Data = PreparedScene::Data;

namespace {

// Indexes without a check, so each caller must first have passed the value through expectVec(v,
// 3).
vec3 vecOf(const json& j) { return vec3(j[0].get<float>(), j[1].get<float>(), j[2].get<float>()); }

// `{i}`, `{s}` and the copy's parameters, replaced in every text of a copy.
class Substitution {
 public:
  // Copy 0 gets an empty `{s}` and later copies their number: "Lamp{s}" gives "Lamp", "Lamp1",
  // "Lamp2". Both values are JSON texts, so a field that is exactly "{i}" receives the text "3"
  // and not the number 3. params_ is only pointed to, and i_ must stay declared before s_, which
  // reads it.
  Substitution(const json* params, int i)
      : params_(params), i_(std::to_string(i)), s_(i == 0 ? "" : i_.get<std::string>()) {}

  // Rebuilds the value recursively. Only values are substituted: object keys are copied as they
  // stand, and hasBrace ignores them in the same way.
  json operator()(const json& j) const {
    switch (j.type()) {
      case json::value_t::string:
        return text(j.get_ref<const std::string&>(), j);
      case json::value_t::array: {
        json a = json::array();
        a.get_ref<json::array_t&>().reserve(j.size());
        for (auto& e : j) a.push_back((*this)(e));
        return a;
      }
      case json::value_t::object: {
        json o = json::object();
        for (auto it = j.begin(); it != j.end(); ++it) o.emplace(it.key(), (*this)(*it));
        return o;
      }
      default:
        return j;
    }
  }

 private:
  // `i` and `s` are looked up first, so a parameter with either name is hidden. Null means an
  // unknown key, and text() then leaves that brace pair in the output as written.
  const json* find(std::string_view key) const {
    if (key == "i") return &i_;
    if (key == "s") return &s_;
    if (!params_) return nullptr;
    auto it = params_->find(key);
    return it == params_->end() ? nullptr : &*it;
  }

  json text(const std::string& s, const json& original) const {
    std::size_t open = s.find('{');
    if (open == std::string::npos) return original;
    // A text that is exactly "{key}" takes the value itself, keeping its JSON type.
    if (s.size() > 2 && open == 0 && s.back() == '}' && s.find('{', 1) == std::string::npos)
      if (const json* v = find(std::string_view(s).substr(1, s.size() - 2))) return *v;
    // With i = 2 and no parameter x, "Door{s}_{x}" is built as "Door", then "2", then the
    // untouched tail "_{x}". `from` marks the first character not yet copied to `out`.
    std::string out;
    std::size_t from = 0;
    while (open != std::string::npos) {
      std::size_t close = s.find('}', open + 1);
      // An opening brace that is never closed ends the search, and the rest of the text is copied
      // unchanged.
      if (close == std::string::npos) break;
      const json* v = find(std::string_view(s).substr(open + 1, close - open - 1));
      // Searches on from just behind this brace, not behind the closing one, so an inner key still
      // counts: with i = 2, "{a{i}" becomes "{a2". `from` stays put, so the skipped characters are
      // copied later.
      if (!v) {
        open = s.find('{', open + 1);
        continue;
      }
      out.append(s, from, open - from);
      // Texts go in without quotes; other values go in as their JSON form, so a parameter 5 in
      // "n{x}" gives "n5".
      if (v->is_string())
        out += v->get_ref<const std::string&>();
      else
        out += v->dump();
      // Continues behind the inserted value, so braces that came in with a parameter are not
      // replaced again.
      from = close + 1;
      open = s.find('{', from);
    }
    out.append(s, from, std::string::npos);
    return out;
  }

  const json* params_;
  json i_, s_;
};

// The values index kObjectKeys and the per-key arrays in addNode, so the order here and the order
// of the names must change together, with kObjectKeyCount last.
enum ObjectKey {
  kName,
  kTag,
  kLayer,
  kActive,
  kPosition,
  kRotation,
  kScale,
  kComponents,
  kChildren,
  kObjectKeyCount
};
const char* const kObjectKeys[] = {"name",     "tag",   "layer",      "active",  "position",
                                   "rotation", "scale", "components", "children"};

// Returns the ObjectKey, or -1 for a name that is not an object key. A new key needs an entry in
// the enum, in kObjectKeys and in this switch, or it is reported as unknown.
int objectKey(const std::string& k) {
  // Told apart by length and first letter before the one comparison.
  int i = -1;
  switch (k.size()) {
    case 3:
      i = k[0] == 't' ? kTag : -1;
      break;
    case 4:
      i = kName;
      break;
    case 5:
      i = k[0] == 'l' ? kLayer : k[0] == 's' ? kScale : -1;
      break;
    case 6:
      i = kActive;
      break;
    case 8:
      i = k[0] == 'p' ? kPosition : k[0] == 'r' ? kRotation : k[0] == 'c' ? kChildren : -1;
      break;
    case 10:
      i = kComponents;
      break;
  }
  // Length and first letter only pick a candidate. "size" has four letters and so picks kName, and
  // this comparison then turns it down.
  return i >= 0 && k == kObjectKeys[i] ? i : -1;
}

// Lets subst() hand out the template's own value when there is nothing to replace. A brace that
// turns out to name no key also gives true, which costs a copy but does not change the result.
bool hasBrace(const json& v) {
  switch (v.type()) {
    case json::value_t::string:
      return v.get_ref<const std::string&>().find('{') != std::string::npos;
    case json::value_t::array:
    case json::value_t::object:
      for (auto& e : v)
        if (hasBrace(e)) return true;
      return false;
    default:
      return false;
  }
}

// Expands the object descriptions straight into nodes. A template copy is not copied:
// its nodes read the template's own values through the copy's substitution, and only
// texts that change are made anew. The total is bounded before a template is expanded,
// so a repeat inside a repeat fails at once instead of growing.
class Expander {
 public:
  Expander(Data& d, const json& templates) : d_(d), templates_(templates) {}

  void expandRoots(const json& list) {
    // The estimate only sizes the reservation, so a wrong one costs memory or time but not
    // correctness. The cap keeps a huge estimate from reserving too much up front.
    if (list.is_array()) d_.nodes.reserve(std::min<std::size_t>(estimateList(list, 0), 20000));
    expandList(list, -1, 0);
  }

  // Parent -1 stands for the top of the scene. As everywhere in this class, the code after d_.fail
  // relies on it not returning.
  void expandList(const json& list, int parent, int depth, const Substitution* sub = nullptr) {
    if (!list.is_array()) d_.fail(parent, "\"objects\"/\"children\" must be an array");
    for (auto& e : list) expandOne(e, parent, depth, sub, nullptr);
  }

 private:
  // The value as the copy sees it: the template's own when no text in it changes.
  const json* subst(const json& v, const Substitution* sub) {
    // Nodes keep the returned pointer, so it must lead into the scene's JSON or the arena and not
    // to a temporary. The arena therefore has to keep its elements in place while it grows.
    if (!sub || !hasBrace(v)) return &v;
    d_.arena.push_back((*sub)(v));
    return &d_.arena.back();
  }
  const json& keep(json v) {
    d_.arena.push_back(std::move(v));
    return d_.arena.back();
  }

  // `overlay`: the keys a template use sets beside "template" (substituted already).
  void expandOne(const json& d, int parent, int depth, const Substitution* sub, const json* overlay) {
    // A list entry may be a text such as "{extra}" that stands for a whole object description. It
    // is resolved once and goes on without a substitution, so the braces inside the parameter's
    // value are not replaced by this copy.
    if (sub && d.is_string()) return expandOne(*subst(d, sub), parent, depth, nullptr, overlay);
    if (!d.is_object()) d_.fail(parent, "an object description must be a JSON object");
    // The overlay can bring a "template" of its own, because expandUse copies all keys of an
    // "each" entry into it.
    bool isUse = d.contains("template") || (overlay && overlay->contains("template"));
    // expandUse reads its keys raw and knows no outer substitution or overlay. Both are therefore
    // worked into a whole copy first, and the second call arrives with neither and takes the plain
    // route.
    if (isUse && (sub || overlay)) {
      // A template use inside a template copy: its own keys take the outer copy's values.
      json m = sub ? (*sub)(d) : d;
      if (overlay) applyOverlay(m, *overlay, parent);
      return expandOne(keep(std::move(m)), parent, depth, nullptr, nullptr);
    }
    if (isUse)
      expandUse(d, parent, depth);
    else
      addNode(d, parent, depth, sub, overlay);
  }

  // Expands the named template `repeat` times under the same parent and at the same depth. Each
  // copy reads the shared body through its own Substitution and an overlay of the keys given
  // beside "template".
  void expandUse(const json& d, int parent, int depth) {
    const json& t = d["template"];
    if (!t.is_string()) d_.fail(parent, "\"template\" must be a text");
    const std::string& tname = t.get_ref<const std::string&>();
    const json* body = member(templates_, tname.c_str());
    if (!body) d_.fail(parent, "unknown template \"" + tname + "\"");
    if (!body->is_object()) throw SceneError(d_.label + ": template \"" + tname + "\" must be a JSON object");
    // A template whose body is itself a template use adds no object level, so the depth limit in
    // addNode would not stop a template that uses itself. This counter does.
    if (templateDepth_ >= kMaxTemplateDepth) d_.fail(parent, "templates nest too deeply");
    int repeat = 1;
    if (const json* r = member(d, "repeat")) {
      // The expect... helpers return an error text, and an empty one means the value is good. A
      // repeat of 0 is allowed and makes no copies.
      if (!expectInteger(*r, 0, 10000).empty())
        d_.fail(parent, "\"repeat\" must be an integer from 0 to 10000");
      repeat = r->get<int>();
    }
    const json* each = member(d, "each");
    // "each" may be shorter than "repeat": with repeat 3 and two entries, the third copy gets only
    // the shared keys. Without "repeat" the limit is one entry.
    if (each && (!each->is_array() || static_cast<int>(each->size()) > repeat))
      d_.fail(parent, "\"each\" must be an array of at most \"repeat\" entries");
    const json* params = member(d, "params");
    if (params && !params->is_object()) d_.fail(parent, "\"params\" must be an object");

    const json* added = member(d, "addChildren");
    // Saturated before it is multiplied by up to 10000 copies, so the product below stays bounded.
    // With 50 nodes present, 10 copies of 3 objects are tested as 80 against the limit.
    std::size_t perCopy = saturate(estimateOne(*body, 0) + (added ? estimateList(*added, 0) : 0));
    if (d_.nodes.size() + static_cast<std::size_t>(repeat) * perCopy > kMaxSceneObjects)
      d_.fail(parent, "template \"" + tname + "\" would make more than " + std::to_string(kMaxSceneObjects) +
                          " objects in the scene");

    ++templateDepth_;
    for (int i = 0; i < repeat; ++i) {
      Substitution sub(params, i);
      // Starts from the keys all copies share; the "each" entry then replaces them key by key. A
      // "set" in the entry therefore replaces the shared "set" as a whole and is not merged with
      // it.
      json overlay = json::object();
      for (auto it = d.begin(); it != d.end(); ++it)
        if (it.key() != "template" && it.key() != "repeat" && it.key() != "each" && it.key() != "params")
          overlay[it.key()] = *it;
      if (each && i < static_cast<int>(each->size())) {
        const json& e = (*each)[i];
        if (!e.is_object()) d_.fail(parent, "\"each\" entries must be objects");
        for (auto it = e.begin(); it != e.end(); ++it) overlay[it.key()] = *it;
      }
      // The overlay goes to the arena because nodes keep pointers to its values after the loop.
      // `sub` may die with this pass, since subst() stores replaced values as copies in the arena.
      expandOne(*body, parent, depth, &sub, &keep(sub(overlay)));
    }
    --templateDepth_;
  }

  // For the rare copies that are made whole (a template use inside a copy).
  void applyOverlay(json& o, const json& overlay, int parent) {
    // The overlay is walked in sorted key order, which gives the same result as addNode: "add"
    // comes before "components", so a list given whole replaces what was appended, and "set" comes
    // after both. Changes to one of the two must be made in the other.
    for (auto it = overlay.begin(); it != overlay.end(); ++it) {
      const std::string& k = it.key();
      const json& v = *it;
      if (k == "set") {
        if (!v.is_object()) d_.fail(parent, "\"set\" must be an object");
        for (auto f = v.begin(); f != v.end(); ++f) {
          auto [cls, field] = splitSet(f.key(), parent);
          json* target = nullptr;
          if (o.contains("components") && o["components"].is_array())
            for (auto& c : o["components"])
              if (!target && c.is_object() && c.contains("class") && c["class"] == cls) target = &c;
          if (!target) d_.fail(parent, "\"set\" names " + cls + ", which the template does not have");
          (*target)[field] = *f;
        }
      } else if (k == "add" || k == "addChildren") {
        if (!v.is_array()) d_.fail(parent, "\"" + k + "\" must be an array");
        // Indexing creates a missing list as null, and push_back turns null into an array, which
        // is why null passes the next test.
        json& list = o[k == "add" ? "components" : "children"];
        if (!list.is_null() && !list.is_array()) d_.fail(parent, "\"" + k + "\" needs an array to add to");
        for (auto& c : v) list.push_back(c);
      } else {
        o[k] = v;
      }
    }
  }

  // "Class.field" sets a field of the first component of that class.
  std::pair<std::string, std::string> splitSet(const std::string& path, int parent) {
    // Splits at the first dot: "Light.color" gives "Light" and "color", and further dots stay in
    // the field name.
    auto dot = path.find('.');
    if (dot == std::string::npos) d_.fail(parent, "\"set\" keys are \"Class.field\", got \"" + path + "\"");
    return {path.substr(0, dot), path.substr(dot + 1)};
  }

  // A child description with the substitution still owed to it. `sub` is null when the texts were
  // replaced already.
  struct Source {
    const json* desc;
    const Substitution* sub;
  };
  // A component description with its pending substitution and the "set" values aimed at it, which
  // addComponent merges in.
  struct CompSource {
    const json* desc;
    const Substitution* sub;
    std::vector<std::pair<std::string, const json*>> sets;
  };

  // One object: the description's keys, seen through the copy's substitution, under
  // the keys of the template use. As in a copy of the object: "add" and "addChildren"
  // append unless the use gives "components" or "children" itself, and "set" applies
  // to the components that result.
  void addNode(const json& d, int parent, int depth, const Substitution* sub, const json* overlay) {
    if (depth >= kMaxObjectDepth)
      d_.fail(parent, "objects nest deeper than " + std::to_string(kMaxObjectDepth) + " levels");
    // The running count catches what the estimates leave out, such as children that arrive through
    // a parameter.
    if (d_.nodes.size() >= kMaxSceneObjects)
      d_.fail(parent, "more than " + std::to_string(kMaxSceneObjects) + " objects in the scene");

    // For each object key the winning value, and beside it the substitution it still needs. Values
    // from the overlay have none, because expandUse replaced their texts already.
    const json* keys[kObjectKeyCount] = {};
    const Substitution* keySub[kObjectKeyCount] = {};
    const json *add = nullptr, *addChildren = nullptr, *sets = nullptr;
    std::string unknown;
    auto take = [&](const std::string& k, const json& v, const Substitution* s) {
      int key = objectKey(k);
      // Only the first unknown key is remembered. It is reported once the node exists, so the
      // error can point at this object and not at its parent.
      if (key < 0 && unknown.empty()) unknown = k;
      if (key >= 0) keys[key] = &v, keySub[key] = s;
    };
    // The description goes first and the overlay second, so the later take() wins. "set", "add"
    // and "addChildren" have a meaning only in an overlay; in the description itself they count as
    // unknown keys.
    for (auto it = d.begin(); it != d.end(); ++it) take(it.key(), *it, sub);
    if (overlay) {
      for (auto it = overlay->begin(); it != overlay->end(); ++it) {
        const std::string& k = it.key();
        if (k == "set") {
          if (!it->is_object()) d_.fail(parent, "\"set\" must be an object");
          sets = &*it;
        } else if (k == "add" || k == "addChildren") {
          if (!it->is_array()) d_.fail(parent, "\"" + k + "\" must be an array");
          (k == "add" ? add : addChildren) = &*it;
        } else {
          take(k, *it, nullptr);
        }
      }
      if (overlay->contains("components")) add = nullptr;
      if (overlay->contains("children")) addChildren = nullptr;
    }

    const json* name = keys[kName] ? subst(*keys[kName], keySub[kName]) : nullptr;
    if (!name || !name->is_string())
      throw SceneError(d_.label + ": an object under \"" + d_.pathOf(parent) + "\" has no \"name\" text");
    // The node is appended before its children are expanded, so a parent's index is always lower
    // than its children's. instantiateScene depends on this when it looks up the live parent.
    const int idx = static_cast<int>(d_.nodes.size());
    d_.nodes.emplace_back();
    // This reference is good only until the next node is appended. The recursion into the children
    // at the end therefore works with idx.
    Data::Node& n = d_.nodes.back();
    n.name = name->get<std::string>();
    n.parent = parent;
    (parent >= 0 ? d_.nodes[parent].children : d_.roots).push_back(idx);
    if (!unknown.empty()) d_.fail(idx, "unknown key \"" + unknown + "\"");

    // An absent key gives null and the node keeps its default. The test runs on the substituted
    // value, so "layer": "{l}" passes when the parameter l is the number 5.
    auto need = [&](int key, auto good, const char* what) -> const json* {
      if (!keys[key]) return nullptr;
      const json* v = subst(*keys[key], keySub[key]);
      if (!good(*v)) d_.fail(idx, std::string("\"") + kObjectKeys[key] + "\" " + what);
      return v;
    };
    auto isVec3 = [](const json& v) { return expectVec(v, 3).empty(); };
    if (auto* v = need(
            kTag, [](const json& v) { return v.is_string(); }, "must be a text"))
      n.tag = v->get<std::string>();
    if (auto* v = need(
            kLayer, [](const json& v) { return expectInteger(v, 0, 31).empty(); },
            "must be an integer from 0 to 31"))
      n.layer = v->get<int>();
    if (auto* v = need(
            kActive, [](const json& v) { return v.is_boolean(); }, "must be true or false"))
      n.active = v->get<bool>();
    if (auto* v = need(kPosition, isVec3, "must be 3 numbers")) {
      n.hasPosition = true;
      n.position = vecOf(*v);
    }
    if (auto* v = need(kRotation, isVec3, "must be 3 numbers (degrees)")) {
      n.hasRotation = true;
      n.rotation = vecOf(*v);
    }
    if (auto* v = need(
            kScale, [&](const json& v) { return expectNumber(v).empty() || isVec3(v); },
            "must be a number or 3 numbers")) {
      n.hasScale = true;
      n.scale = v->is_number() ? vec3(v->get<float>()) : vecOf(*v);
    }

    // A list's entries keep the copy's substitution unless the list itself was a parameter.
    auto list = [&](int key, auto&& each) {
      if (!keys[key]) return;
      const json* v = keys[key];
      const Substitution* s = keySub[key];
      // A list given as "{parts}" becomes the parameter's array, and clearing `s` keeps its
      // entries from being substituted a second time. A text that does not resolve to an array
      // fails on the next line.
      if (s && v->is_string()) v = subst(*v, s), s = nullptr;
      if (!v->is_array()) d_.fail(idx, std::string("\"") + kObjectKeys[key] + "\" must be an array");
      for (auto& e : *v) each(e, s);
    };
    // Both lists are gathered in full before anything is built, because a "set" may name a
    // component from the template or one that "add" appended.
    std::vector<CompSource> comps;
    std::vector<Source> children;
    list(kComponents, [&](const json& e, const Substitution* s) { comps.push_back({&e, s, {}}); });
    if (add)
      for (auto& e : *add) comps.push_back({&e, nullptr, {}});
    list(kChildren, [&](const json& e, const Substitution* s) { children.push_back({&e, s}); });
    if (addChildren)
      for (auto& e : *addChildren) children.push_back({&e, nullptr});
    if (sets)
      for (auto f = sets->begin(); f != sets->end(); ++f) {
        auto [cls, field] = splitSet(f.key(), parent);
        CompSource* target = nullptr;
        // The class name is read through the component's own substitution, so "class": "{kind}"
        // can be matched. The first match takes the value when two components share a class.
        for (auto& c : comps) {
          const json* name = c.desc->is_object() ? member(*c.desc, "class") : nullptr;
          if (name) name = subst(*name, c.sub);
          if (name && name->is_string() && name->get_ref<const std::string&>() == cls) {
            target = &c;
            break;
          }
        }
        if (!target) d_.fail(parent, "\"set\" names " + cls + ", which the template does not have");
        target->sets.emplace_back(field, &*f);
      }

    for (auto& c : comps) addComponent(idx, c);
    for (auto& c : children) expandOne(*c.desc, idx, depth + 1, c.sub, nullptr);
  }

  // Looks up the class and stores the remaining keys as items, in key order. checkFields later
  // matches the items to the fields of the class.
  void addComponent(int idx, const CompSource& c) {
    const json* desc = c.sub && c.desc->is_string() ? subst(*c.desc, c.sub) : c.desc;
    // If the entry was a text and has been replaced, its contents are final and get no further
    // substitution.
    const Substitution* sub = desc == c.desc ? c.sub : nullptr;
    const json* cls = desc->is_object() ? member(*desc, "class") : nullptr;
    if (cls) cls = subst(*cls, sub);
    if (!cls || !cls->is_string()) d_.fail(idx, "every component needs a \"class\" text");
    const ClassInfo* info = Registry::instance().find(cls->get_ref<const std::string&>());
    if (!info) d_.fail(idx, "unknown component \"" + cls->get<std::string>() + "\"");
    // The -1 means that the scene says nothing about "enabled"; checkFields overwrites it with 0
    // or 1.
    Data::Comp comp{info, {}, -1, {}};
    comp.items.reserve(desc->size() + c.sets.size());
    for (auto it = desc->begin(); it != desc->end(); ++it)
      if (it.key() != "class") comp.items.push_back({&it.key(), subst(*it, sub)});
    // A "set" replaces the field or adds it in key order, as in a copy of the object.
    for (auto& [field, value] : c.sets) {
      // The class was settled above, so a "set" cannot change it.
      if (field == "class") continue;
      // The search needs sorted items, which a JSON object's key order provides. With items color
      // and range, a set of intensity lands between them. The new name is stored in the arena
      // because an item only points to its key, and `field` dies with addNode.
      auto at = std::lower_bound(comp.items.begin(), comp.items.end(), field,
                                 [](const Data::Item& i, const std::string& k) { return *i.key < k; });
      if (at != comp.items.end() && *at->key == field)
        at->value = value;
      else
        comp.items.insert(at, {&keep(field).get_ref<const std::string&>(), value});
    }
    d_.nodes[idx].comps.push_back(std::move(comp));
  }

  // A lower bound of the objects a description makes, found without copying anything;
  // it ignores what parameters might add, which the running count still catches.
  std::size_t estimateOne(const json& d, int level) {
    // Entries that are not objects count as 0, among them texts that stand for a whole object. The
    // level limit ends the recursion on very deep input.
    if (!d.is_object() || level > kMaxJsonDepth) return 0;
    const json* t = member(d, "template");
    if (!t) {
      const json* c = member(d, "children");
      return saturate(1 + (c ? estimateList(*c, level + 1) : 0));
    }
    if (!t->is_string()) return 0;
    const json* body = member(templates_, t->get_ref<const std::string&>().c_str());
    // An unknown template counts as 0 here and is reported by expandUse.
    if (!body) return 0;
    std::size_t per;
    // Each template body is counted once and remembered by its address. Without this, a chain of
    // templates that each use the next one twice would double the work at every step.
    auto memo = estimates_.find(body);
    if (memo != estimates_.end()) {
      per = memo->second;
    } else {
      // A template that uses itself fails as too deep when expanded; count it once.
      estimates_[body] = 1;
      per = estimateOne(*body, level + 1);
      estimates_[body] = per;
    }
    // Added children belong to this use and not to the body, so they stay out of the remembered
    // number.
    if (const json* a = member(d, "addChildren")) per = saturate(per + estimateList(*a, level + 1));
    const json* r = member(d, "repeat");
    // A bad "repeat" counts as 1, and its error is left to expandUse. A body of one object with
    // three children, repeated 10 times, gives 40.
    std::size_t repeat = r && expectInteger(*r, 0, 10000).empty() ? r->get<std::size_t>() : 1;
    return saturate(repeat * per);
  }

  std::size_t estimateList(const json& list, int level) {
    if (!list.is_array()) return 0;
    std::size_t n = 0;
    for (auto& e : list) n = saturate(n + estimateOne(e, level));
    return n;
  }

  // One above the limit is enough to show "too many" while staying distinct from a scene that is
  // exactly full.
  static std::size_t saturate(std::size_t n) { return std::min(n, kMaxSceneObjects + 1); }

  Data& d_;
  const json& templates_;
  // Counts the expandUse calls now open, not the templates used in total.
  int templateDepth_ = 0;
  std::unordered_map<const json*, std::size_t> estimates_;
};

}  // namespace

// `d` must already carry its label, which the errors quote. Afterwards its nodes point into
// `templates` and `objects`, so both must outlive it.
void expandScene(Data& d, const json& templates, const json& objects) {
  Expander(d, templates).expandRoots(objects);
}

}  // namespace tz
