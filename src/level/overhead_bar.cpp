#include "level/overhead_bar.h"

#include <algorithm>
#include <cmath>

#include "engine/anim_params.h"
#include "engine/physics/physics.h"
#include "engine/portable_math.h"
#include "engine/registry.h"
#include "engine/render.h"
#include "engine/ui.h"
#include "engine/world.h"
#include "level/frame_camera.h"
#include "platform/ui_list.h"

namespace tz {

static Registrar<OverheadBar> reg("OverheadBar");

namespace {
using namespace anim_params;

// The bars of one world, for the round of wall tests.
struct BarRound : System {
  explicit BarRound(World&) {}
  int bars = 0;
  int nextTurn = 0;
  // Frames between two tests of one bar: a wall that comes between shows a few frames
  // late at most (a fifteenth of a second), which nobody sees, and the bars of a fight
  // cost four rays a frame.
  int period() const {
    return std::max(OverheadBar::kMinWallTestPeriod,
                    (bars + OverheadBar::kWallTestsPerFrame - 1) / OverheadBar::kWallTestsPerFrame);
  }
};
}  // namespace

void OverheadBar::create() {
  BarRound& round = world().system<BarRound>();
  ++round.bars;
  turn_ = round.nextTurn++;
  if (!anchor) anchor = gameObject().parent();
  element_ = gameObject().getComponent<UiElement>();
  if (element_) baseSize_ = element_->size;
  lateUpdate();
}

vec2 overlayOffset(World& w, const Camera& cam, vec3 p) {
  // Half the screen's height in pixels over the UI's scale, which on a tall screen
  // follows the width.
  const float t = pmath::tan(glm::radians(cam.fieldOfView) * 0.5f);
  const float sw = float(w.gui().screenWidth()), sh = float(w.gui().screenHeight());
  const float half = sh * 0.5f / uiScale(sw, sh);
  return vec2(p.x / (p.z * t) * half, -p.y / (p.z * t) * half);
}

void OverheadBar::lateUpdate() {
  UiElement* el = element_;
  if (!el) return;
  BarRound& round = world().system<BarRound>();
  Camera* cam = world().system<FrameCamera>().camera();
  // The anchor's controller, looked up again only when the anchor changes.
  if (anchor != animatorOf_) {
    animatorOf_ = anchor;
    anchorAnimator_ = alive(anchor) ? anchor->getComponent<Animator>() : nullptr;
  }
  // A fallen enemy's bar goes with its fall.
  Animator* anim = alive(anchor) ? anchorAnimator_ : nullptr;
  if (!cam || !alive(anchor) || (anim && anim->getBool(kIsDead))) {
    el->enabled = false;
    return;
  }
  GameObject& co = cam->gameObject();
  const vec3 p = glm::inverse(co.rotation()) * (anchor->position() + vec3(0, height, 0) - co.position());
  // In front of the camera, its forward is +z.
  if (p.z < cam->nearClip || p.z > maxDistance) {
    el->enabled = false;
    return;
  }
  // A bar that missed its turn (it could not show then) tests at once.
  const int period = round.period();
  const int64_t frame = world().frameNumber();
  if ((frame + turn_) % period == 0 || frame - lastTest_ >= period) {
    hidden_ = behindWall(*cam);
    lastTest_ = frame;
  }
  if (hidden_) {
    el->enabled = false;
    return;
  }
  el->anchorMin = el->anchorMax = vec2(0.5f, 0.5f);
  el->offset = overlayOffset(world(), *cam, p);
  // Nearer figures get longer bars, within limits so far ones stay readable.
  el->size = baseSize_ * std::clamp(12.0f / p.z, 0.5f, 1.3f);
  el->enabled = true;
}

void OverheadBar::onDestroy() {
  if (turn_ >= 0)
    if (BarRound* round = world().findSystem<BarRound>()) --round->bars;
  turn_ = -1;
}

bool OverheadBar::behindWall(const Camera& cam) const {
  constexpr float kHeadHeight = 1.6f;
  const vec3 from = cam.gameObject().position();
  const vec3 to = anchor->position() + vec3(0, kHeadHeight, 0) - from;
  const float len = glm::length(to);
  if (len < 1e-3f) return false;
  RayFilter f;
  f.ignore.push_back(anchor);
  // Figures (the player, other enemies) and flying things do not count as walls.
  f.skipMoving = true;
  RayHit hit;
  return const_cast<World&>(world()).system<PhysicsWorld>().raycast(from, to / len, len, hit,
                                                                    uint32_t(wallMask), false, &f);
}

}  // namespace tz
