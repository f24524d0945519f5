#pragma once
#include <map>
#include <string>
#include <vector>

#include "engine/scene_loader.h"

namespace tz {

class World;

// Scenes by name from assets/scenes/ (NAME.json), in the order of
// assets/scenes/build.json. Loads take effect at the start of a frame (docs/frame.md).
class SceneService {
 public:
  explicit SceneService(World& w);
  // Reads the build list; returns an error text, empty on success.
  std::string readBuildList();
  const std::vector<std::string>& buildList() const { return build_; }
  const std::vector<std::string>& checkedAtFirstLoad() const { return checkAtLoad_; }
  // Checks every scene of the build list (program start, so a bad file stops the run
  // before play), side by side on threads; throws SceneError for the first bad scene in
  // build order. Of the models a scene names only the containers are read here
  // (ModelCheck::Container); a scene's models are read in full before it is first
  // created, and a model that fails then stops that load. Loads reuse the result: each
  // scene is read and checked once per run. Scenes that build.json lists under
  // "checkAtFirstLoad" (the bench and showcase scenes no player reaches) are checked
  // when first loaded instead, which keeps them out of the start-up time.
  void checkAll();
  // Starts reading the models of every scene checked so far, in build order, in the
  // background (prefetchSceneModels), so that no first load waits for them in its frame.
  void prefetchModels();

  // Replaced before the next frame.
  void load(const std::string& name);
  // The current scene runs one more frame, then is replaced.
  void loadInBackground(const std::string& name);
  void reloadCurrent();
  void loadIndex(int index);
  const std::string& currentName() const { return current_; }
  int currentIndex() const;
  // Start of a frame: performs a replacement that is due. Throws SceneError when
  // the new scene's file is bad (nothing of it is created).
  void applyPending();
  bool pending() const { return !pendingName_.empty(); }
  // Loads the first scene of the build list now (program start).
  void loadFirst();
  int loadsCompleted() const { return loads_; }
  // How far the latest load has come, 0..1, for a loading panel: 0 when asked, 0.5
  // once the scene is read and checked (by the start-up check, or by a background load
  // in the old scene's last frame, which also reads the scene's models then), 1 when
  // the new scene stands; 1 while nothing is pending.
  double loadProgress() const { return progress_; }

 private:
  void replace(const std::string& name);
  const PreparedScene& prepared(const std::string& name);
  World& world_;
  std::map<std::string, PreparedScene> prepared_;
  std::vector<std::string> build_;
  std::vector<std::string> checkAtLoad_;
  std::string current_;
  std::string pendingName_;
  int64_t dueFrame_ = 0;
  int loads_ = 0;
  double progress_ = 1;
};

}  // namespace tz
