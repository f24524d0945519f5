#include "engine/scene_service.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <filesystem>
#include <iostream>
#include <numeric>
#include <optional>
#include <system_error>
#include <thread>

#include "engine/assert.h"
#include "engine/bounded_file.h"
#include "engine/prefs.h"
#include "engine/scene_loader.h"
#include "engine/world.h"

namespace tz {

SceneService::SceneService(World& w) : world_(w) {}

static bool known(const std::vector<std::string>& build, const std::string& name) {
  for (auto& b : build)
    if (b == name) return true;
  return false;
}

std::string SceneService::readBuildList() {
  auto file = world_.assets().file("scenes/build.json");
  try {
    auto j = readDataFile(file);
    build_.clear();
    checkAtLoad_.clear();
    for (auto& s : j.at("scenes")) build_.push_back(s.get<std::string>());
    if (j.contains("checkAtFirstLoad"))
      for (auto& s : j.at("checkAtFirstLoad")) checkAtLoad_.push_back(s.get<std::string>());
  } catch (const SceneError& e) {
    return e.what();
  } catch (const std::exception& e) {
    return file.string() + ": " + e.what();
  }
  if (build_.empty()) return file.string() + ": no scenes listed";
  // A name is a file in scenes/ and nothing else: a path in the list would reach
  // files outside the assets.
  for (const auto* names : {&build_, &checkAtLoad_})
    for (const auto& name : *names)
      if (name.empty() || name.find_first_of("/\\") != std::string::npos || name.front() == '.')
        return file.string() + ": \"" + name +
               "\" is not a scene name (a file name in scenes/, without .json)";
  return "";
}

// A listed scene without its file is a fault of the list, reported against the list.
static std::filesystem::path sceneFile(World& w, const std::string& name) {
  auto file = w.assets().file("scenes/" + name + ".json");
  if (auto why = notARegularFile(file.string()); !why.empty())
    throw SceneError(w.assets().file("scenes/build.json").string() + ": scene \"" + name +
                     "\" is listed, but " + file.string() + ": " + why);
  return file;
}

void SceneService::checkAll() {
  std::vector<std::string> names;
  for (auto& name : build_)
    if (!known(checkAtLoad_, name) && !prepared_.count(name) && !known(names, name)) names.push_back(name);
  // Two threads, this one and a helper, take the scenes largest file first, so start-up
  // waits for about half the reading instead of all of it; more threads cost more in
  // memory set-up than they save on a busy machine. Nothing else runs meanwhile: the check
  // only reads the world. The error reported is the first in build order, as when the
  // scenes are checked one after another.
  std::vector<std::filesystem::path> files;
  std::vector<std::uintmax_t> sizes;
  for (auto& name : names) {
    files.push_back(world_.assets().file("scenes/" + name + ".json"));
    std::error_code ec;
    sizes.push_back(std::filesystem::file_size(files.back(), ec));
  }
  std::vector<size_t> order(names.size());
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return sizes[a] > sizes[b]; });
  std::vector<std::optional<PreparedScene>> done(names.size());
  std::vector<std::exception_ptr> failed(names.size());
  std::atomic<size_t> next{0};
  auto work = [&] {
    for (size_t k; (k = next.fetch_add(1)) < order.size();) {
      const size_t i = order[k];
      try {
        done[i].emplace(prepareSceneFile(world_, sceneFile(world_, names[i]), ModelCheck::Container));
      } catch (...) {
        failed[i] = std::current_exception();
      }
    }
  };
  std::thread helper;
  if (names.size() > 1) {
    try {
      helper = std::thread(work);
    } catch (const std::system_error&) {
      // No thread to be had: all of it here, then.
    }
  }
  work();
  if (helper.joinable()) helper.join();
  for (size_t i = 0; i < names.size(); ++i) {
    if (failed[i]) std::rethrow_exception(failed[i]);
    prepared_.emplace(names[i], std::move(*done[i]));
  }
}

void SceneService::prefetchModels() {
  for (auto& name : build_)
    if (auto it = prepared_.find(name); it != prepared_.end()) prefetchSceneModels(it->second);
}

const PreparedScene& SceneService::prepared(const std::string& name) {
  auto it = prepared_.find(name);
  if (it == prepared_.end())
    it = prepared_.emplace(name, prepareSceneFile(world_, sceneFile(world_, name), ModelCheck::Container))
             .first;
  return it->second;
}

int SceneService::currentIndex() const {
  for (size_t i = 0; i < build_.size(); ++i)
    if (build_[i] == current_) return static_cast<int>(i);
  return -1;
}

void SceneService::load(const std::string& name) {
  if (!known(build_, name)) {
    std::cerr << "scene service: no scene named \"" << name << "\" in the build\n";
    return;
  }
  pendingName_ = name;
  dueFrame_ = world_.clock().frame() + 1;
  progress_ = prepared_.count(name) ? 0.5 : 0;
}

void SceneService::loadInBackground(const std::string& name) {
  if (!known(build_, name)) {
    std::cerr << "scene service: no scene named \"" << name << "\" in the build\n";
    return;
  }
  // A load at once that is already due wins over a later background request.
  if (!pendingName_.empty() && dueFrame_ <= world_.clock().frame() + 1) return;
  pendingName_ = name;
  dueFrame_ = world_.clock().frame() + 2;
  progress_ = prepared_.count(name) ? 0.5 : 0;
}

void SceneService::reloadCurrent() { loadIndex(currentIndex()); }

void SceneService::loadIndex(int index) {
  if (index < 0 || index >= static_cast<int>(build_.size())) return;
  load(build_[index]);
}

void SceneService::applyPending() {
  if (pendingName_.empty()) return;
  if (world_.clock().frame() + 1 < dueFrame_) {
    // The old scene's last frame: the reading and checking happen now.
    readSceneModels(prepared(pendingName_));
    progress_ = 0.5;
    return;
  }
  std::string name = std::move(pendingName_);
  pendingName_.clear();
  replace(name);
}

void SceneService::loadFirst() {
  if (!build_.empty()) replace(build_.front());
}

void SceneService::replace(const std::string& name) {
  TZ_ASSERT(known(build_, name), "only scenes of the build list are loaded");
  int index = 0;
  for (size_t i = 0; i < build_.size(); ++i)
    if (build_[i] == name) index = static_cast<int>(i);
  // Checked in full, its models read, before the current scene goes; throws on any error.
  const PreparedScene& scene = prepared(name);
  readSceneModels(scene);
  if (world_.services().prefs) world_.prefs().persistSoon();
  world_.clearSceneObjects();
  current_ = name;
  instantiateScene(world_, scene, index);
  ++loads_;
  progress_ = 1;
  world_.notifySceneReplaced();
}

}  // namespace tz
