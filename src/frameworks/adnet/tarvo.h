#pragma once
#include <functional>
#include <string>

namespace tz {
class World;
}

// Client of the second ad network: full-screen videos on its default placement.
// Main thread only; show results arrive through the world's main queue.
namespace tz::adnet {

namespace detail {
struct Core;
}

enum class ShowResult { Finished, Skipped, Failed };
const char* showResultName(ShowResult r);  // "Finished", "Skipped", "Failed"

class Tarvo {
 public:
  // The network's single client of this world (created on first use).
  static Tarvo& Instance(World& world);

  bool isInitialized() const;
  // A second call is ignored, as the network allows one initialization per run.
  void initialize(const std::string& gameId, bool testMode);
  bool testMode() const;
  // Whether an ad is ready on the default placement.
  bool isReady() const;
  void show();
  // The result is reported once; a show with no ad ready reports Failed.
  void show(std::function<void(ShowResult)> resultCallback);

  Tarvo(const Tarvo&) = delete;
  Tarvo& operator=(const Tarvo&) = delete;

 private:
  friend struct detail::Core;
  explicit Tarvo(detail::Core& core) : core_(core) {}
  detail::Core& core_;
};

}  // namespace tz::adnet
