#pragma once
// The inside of a PreparedScene, shared by the expansion (scene_expander.cpp) and the
// checking and creating (scene_loader.cpp).
#include <deque>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "engine/math.h"
#include "engine/registry.h"
#include "engine/scene_loader.h"

namespace tz {

// The expanded scene: one node per object, parents before their children. Values
// point into the file's tree or into `arena` (template copies, expanded "Path/*"
// lists), so nothing of the file is copied twice.
struct PreparedScene::Data {
  struct Field {
    const FieldInfo* info;
    const nlohmann::json* value;
  };
  struct Item {
    const std::string* key;
    const nlohmann::json* value;
  };
  struct Comp {
    const ClassInfo* info;
    std::vector<Item> items;  // the description's keys but "class", in key order
    int enabled = -1;         // -1: as the class makes it
    std::vector<Field> fields;
  };
  struct Node {
    std::string name;
    int parent = -1;
    std::vector<int> children;
    std::vector<Comp> comps;
    std::string tag;
    int layer = 0;
    bool active = true;
    bool hasPosition = false, hasRotation = false, hasScale = false;
    vec3 position{0}, rotation{0}, scale{1};
  };
  // The first use of each model file, in file order (checked in full or only its
  // container: ModelCheck).
  struct ModelUse {
    int node;
    std::string_view component, field;
    std::string file;
  };
  std::unique_ptr<nlohmann::json> ownedDoc;
  std::deque<nlohmann::json> arena;
  std::vector<Node> nodes;
  std::vector<int> roots;
  const nlohmann::json* materials = nullptr;
  std::vector<ModelUse> models;
  std::string label;

  std::string pathOf(int i) const {
    if (i < 0) return "(scene root)";
    std::vector<int> chain;
    for (; i >= 0; i = nodes[i].parent) chain.push_back(i);
    std::string p;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
      if (!p.empty()) p += '/';
      p += nodes[*it].name;
    }
    return p;
  }
  [[noreturn]] void fail(int node, const std::string& what, std::string_view component = {},
                         std::string_view field = {}) const {
    if (node < 0) throw SceneError(label + ": " + what);
    throw SceneError(label + ": " + dataPlace(pathOf(node), component, field) + ": " + what);
  }
};

// Expands the scene's object descriptions and templates into `d.nodes`; throws
// SceneError for any error of structure, of an object's own keys or of a limit.
void expandScene(PreparedScene::Data& d, const nlohmann::json& templates, const nlohmann::json& objects);

// A member of a JSON object, null when absent.
inline const nlohmann::json* member(const nlohmann::json& o, const char* key) {
  auto it = o.find(key);
  return it == o.end() ? nullptr : &*it;
}

}  // namespace tz
