// Frame order, delayed calls, timed sequences, activation and destruction.
#include <gtest/gtest.h>

#include "engine/nav/nav_world.h"
#include "engine/physics/physics.h"
#include "engine/registry.h"
#include "support/test_world.h"

namespace tz {
namespace {

// One trace shared by the probes, the trace systems and the posted event, so their relative order
// can be compared as a single list. SetUp empties it for each EngineFrame test.
std::vector<std::string> gTrace;

// Writes a line to gTrace from each lifecycle call, prefixed with tagName, and offers sequences
// covering the three kinds of wait: next frame, condition and seconds.
class Probe : public Component {
 public:
  static void describe(auto& b) {
    b.field("tagName", &Probe::tagName).op("ping", &Probe::ping).op("pingInt", &Probe::pingInt);
  }
  std::string tagName = "p";
  void create() override { gTrace.push_back(tagName + ":create"); }
  void fixedUpdate() override { gTrace.push_back(tagName + ":fixed"); }
  void update() override { gTrace.push_back(tagName + ":update"); }
  void lateUpdate() override { gTrace.push_back(tagName + ":late"); }
  void drawGui() override { gTrace.push_back(tagName + ":gui"); }
  void onDestroy() override { gTrace.push_back(tagName + ":destroy"); }
  void ping() { gTrace.push_back(tagName + ":ping"); }
  void pingInt(int v) { gTrace.push_back(tagName + ":ping" + std::to_string(v)); }

  // The count goes up after each resume, so it equals the frames waited through, and the seqdone
  // line comes in the same resume as the last count. The counter must outlive the sequence, which
  // keeps only the pointer.
  Sequence countFrames(int n, int* counter) {
    for (int i = 0; i < n; ++i) {
      co_await nextFrame();
      ++*counter;
    }
    gTrace.push_back(tagName + ":seqdone");
  }
  // The flag is taken by value so that the sequence owns a share of it across frames; the
  // condition captures a second one. Both have to be released when the sequence ends.
  Sequence untilSet(std::shared_ptr<bool> flag) {
    auto until = waitUntil([flag] { return *flag; });
    co_await until;
    gTrace.push_back(tagName + ":flagged");
  }
  // Ends after one frame, starting a second run of countFrames as it ends.
  Sequence startThenEnd(int n, int* counter) {
    co_await nextFrame();
    // This adds a sequence while the world is in the middle of resuming them, and the starter
    // itself ends in the same resume.
    startSequence(countFrames(n, counter));
    gTrace.push_back(tagName + ":starterdone");
  }
  Sequence waitThen(double s) {
    co_await waitSeconds(s);
    gTrace.push_back(tagName + ":waited");
  }
};
Registrar<Probe> reg("EngineTestProbe");

class EngineFrame : public ::testing::Test {
 protected:
  void SetUp() override { gTrace.clear(); }
  test::TestWorld tw;
  // The name is set after addComponent, yet the create line already carries it, because create()
  // waits for a frame instead of running on attachment.
  Probe* make(const std::string& name, GameObject* parent = nullptr) {
    auto* o = tw.w().createObject(name, parent);
    auto* p = o->addComponent<Probe>();
    p->tagName = name;
    return p;
  }
  int count(const std::string& s) { return static_cast<int>(std::count(gTrace.begin(), gTrace.end(), s)); }
};

TEST_F(EngineFrame, StepsRunInTheDocumentedOrder) {
  make("a");
  make("b");
  // One frame banks 0.0167 s, short of the 0.02 s step. The second brings it to 0.0333 s, which
  // pays for one step and leaves 0.0133 s. The fixed lines therefore appear only in the second
  // frame, ahead of its updates.
  tw.frames(2);  // two frames of 1/60 s bank 0.033 s: exactly one physics step
  std::vector<std::string> want = {"a:create", "b:create", "a:update", "b:update", "a:late",   "b:late",
                                   "a:gui",    "b:gui",    "a:fixed",  "b:fixed",  "a:update", "b:update",
                                   "a:late",   "b:late",   "a:gui",    "b:gui"};
  EXPECT_EQ(gTrace, want);
}

// Stand-ins for the three systems, each in its slot; they trace every phase.
template <SystemSlot S>
struct TraceSystem : System {
  // The slot a system claims is read from this constant. Each instantiation is a class of its own,
  // so three can live in one world, and one more class for a taken slot is a clash.
  static constexpr SystemSlot kSlot = S;
  explicit TraceSystem(World&) {}
  // The slot's number is part of the name, so the trace shows directly whether the systems ran in
  // slot order.
  std::string name() const { return "sys" + std::to_string(int(S)); }
  void beforeFixedSteps() override { gTrace.push_back(name() + ":before"); }
  void fixedStep(double) override { gTrace.push_back(name() + ":fixed"); }
  void afterFrame() override { gTrace.push_back(name() + ":after"); }
  void sceneReplaced() override { gTrace.push_back(name() + ":replaced"); }
};

TEST_F(EngineFrame, SystemsStepInTheirDeclaredOrderWhateverTheOrderOfFirstUse) {
  make("a");
  // First used in a different order from the one expected below, so a world that simply appended
  // systems would fail.
  tw.w().system<TraceSystem<SystemSlot::Services>>();
  tw.w().system<TraceSystem<SystemSlot::Physics>>();
  tw.w().system<TraceSystem<SystemSlot::Navigation>>();
  tw.frames(2);
  // Frame 1 has no physics step (0.017 s banked); frame 2 has one.
  std::vector<std::string> want = {"a:create",   "a:update",   "a:late",      "a:gui",       "sys0:after",
                                   "sys1:after", "sys2:after", "sys0:before", "sys1:before", "sys2:before",
                                   "a:fixed",    "sys0:fixed", "sys1:fixed",  "sys2:fixed",  "a:update",
                                   "a:late",     "a:gui",      "sys0:after",  "sys1:after",  "sys2:after"};
  EXPECT_EQ(gTrace, want);
  gTrace.clear();
  // The notice goes out during the call, with no frame needed, and keeps slot order as well.
  tw.w().notifySceneReplaced();
  EXPECT_EQ(gTrace, (std::vector<std::string>{"sys0:replaced", "sys1:replaced", "sys2:replaced"}));
}

TEST(EngineSystems, TheEngineSystemsHoldTheirPlaces) {
  test::TestWorld tw;
  // Navigation is asked for first on purpose; the list must still put physics ahead of it.
  NavWorld& nav = tw.w().system<NavWorld>();
  PhysicsWorld& physics = tw.w().system<PhysicsWorld>();
  EXPECT_EQ(tw.w().systems(), (std::vector<System*>{&physics, &nav}));
  EXPECT_EQ(tw.w().findSystem<PhysicsWorld>(), &physics);
  // A second class in a taken slot is a programming error: it stops with its message.
  EXPECT_DEATH(tw.w().system<TraceSystem<SystemSlot::Physics>>(), "two system classes claim one SystemSlot");
}

TEST_F(EngineFrame, NoPhysicsStepsWhileTimeScaleIsZero) {
  make("a");
  tw.w().clock().setTimeScale(0);
  // Two real seconds go by, but at scale 0 none of it may be banked, or the steps would all arrive
  // once time runs again.
  tw.frames(120);
  EXPECT_EQ(count("a:fixed"), 0);
  tw.w().clock().setTimeScale(1);
  tw.frames(60);  // one game second: 50 steps of 0.02
  // 60 / 60 s divided by 0.02 s is 50. The margin of one allows for rounding as the frame times
  // add up in the bank.
  EXPECT_NEAR(count("a:fixed"), 50, 1);
}

TEST_F(EngineFrame, HeldFramesStandGameTimeButKeepFrameCountsAndTheTimeScale) {
  Probe* a = make("a");
  tw.frames(1);
  int counted = 0;
  a->startSequence(a->countFrames(30, &counted));
  a->startSequence(a->waitThen(0.1));
  a->invoke("ping", 0.1);
  bool held = true;
  tw.w().holdHook = [&] { return held; };
  const double t0 = tw.w().clock().gameTime();
  gTrace.clear();
  tw.frames(30);
  EXPECT_EQ(counted, 30);  // one a frame, as before
  EXPECT_EQ(count("a:seqdone"), 1);
  EXPECT_EQ(count("a:fixed") + count("a:waited") + count("a:ping"), 0);
  EXPECT_EQ(tw.w().clock().gameTime(), t0);
  EXPECT_EQ(tw.w().clock().deltaTime(), 0);
  EXPECT_EQ(tw.w().clock().timeScale(), 1);
  held = false;
  tw.frames(7);
  EXPECT_EQ(count("a:waited"), 1);
  EXPECT_EQ(count("a:ping"), 1);
  EXPECT_GT(count("a:fixed"), 0);
}

TEST_F(EngineFrame, CreationWaitsForActivationAndRunsOnce) {
  auto* parent = tw.w().createObject("parent");
  parent->setActive(false);
  // Attached under a parent that is already inactive, so the child is never active in the
  // hierarchy during the first three frames.
  make("child", parent);
  tw.frames(3);
  EXPECT_EQ(count("child:create"), 0);
  EXPECT_EQ(count("child:update"), 0);
  parent->setActive(true);
  tw.frames(1);
  // Switched off and on again with no frame between: the second activation must not run create()
  // again, while the next frame adds the second update.
  parent->setActive(false);
  parent->setActive(true);
  tw.frames(1);
  EXPECT_EQ(count("child:create"), 1);
  EXPECT_EQ(count("child:update"), 2);
}

TEST_F(EngineFrame, DelayedCallsCountGameTimeAndDropWithTheirObject) {
  Probe* a = make("a");
  Probe* b = make("b");
  tw.frames(1);
  a->invoke("ping", 1.0);
  b->invoke("ping", 1.0);
  // 59 frames make 0.983 s, just short of the 1.0 s delay.
  tw.frames(59);
  EXPECT_EQ(count("a:ping"), 0);
  tw.w().destroy(&b->gameObject());
  tw.w().clock().setTimeScale(0);
  // Ten seconds of paused frames would be far more than the 0.017 s still missing if the delay
  // counted real time.
  tw.frames(600);  // paused: nothing comes due
  EXPECT_EQ(count("a:ping"), 0);
  tw.w().clock().setTimeScale(1);
  // The 60th frame reaches 1.0 s; one more allows for rounding in the sum. The call from b was due
  // at the same moment, but its object is gone.
  tw.frames(2);
  EXPECT_EQ(count("a:ping"), 1);
  EXPECT_EQ(count("b:ping"), 0);
}

TEST_F(EngineFrame, ZeroWaitsResumeEveryFrameEvenWhenPaused) {
  Probe* a = make("a");
  tw.frames(1);
  tw.w().clock().setTimeScale(0);
  int first = 0, second = 0;
  // 26 is one more than the 10 + 5 + 10 frames run before the last step, so the first run is still
  // alive at 25 and ends on the final frame, after the second has ended at 5.
  a->startSequence(a->countFrames(26, &first));
  tw.frames(10);
  a->startSequence(a->countFrames(5, &second));  // a second run beside the first
  tw.frames(5);
  EXPECT_EQ(second, 5);
  EXPECT_EQ(first, 15);
  tw.frames(10);
  EXPECT_EQ(first, 25);
  EXPECT_EQ(count("a:seqdone"), 1);
  tw.frames(1);
  EXPECT_EQ(count("a:seqdone"), 2);
}

TEST_F(EngineFrame, ASequenceStartedByAResumeWaitsForTheNextFrame) {
  Probe* a = make("a");
  tw.frames(1);
  int counted = 0;
  a->startSequence(a->startThenEnd(2, &counted));
  // startSequence has already run the body up to its first wait, and the sequence counts as
  // running from then on.
  EXPECT_EQ(tw.w().runningSequences(), 1u);
  tw.frames(1);  // the starter ends; the new run is at its first wait, not resumed yet
  EXPECT_EQ(count("a:starterdone"), 1);
  EXPECT_EQ(counted, 0);
  // Still one: the starter has left and the run it started has taken its place.
  EXPECT_EQ(tw.w().runningSequences(), 1u);
  tw.frames(1);
  EXPECT_EQ(counted, 1);
  tw.frames(1);
  EXPECT_EQ(counted, 2);
  EXPECT_EQ(count("a:seqdone"), 1);
  EXPECT_EQ(tw.w().runningSequences(), 0u);
}

TEST_F(EngineFrame, ConditionWaitsAskEachFrameAndKeepWhatTheyCapture) {
  Probe* a = make("a");
  tw.frames(1);
  auto flag = std::make_shared<bool>(false);
  a->startSequence(a->untilSet(flag));
  tw.frames(3);
  EXPECT_EQ(count("a:flagged"), 0);
  *flag = true;
  tw.frames(1);
  EXPECT_EQ(count("a:flagged"), 1);
  // The local variable is the only owner left, so both the sequence's parameter and the
  // condition's capture have been destroyed.
  EXPECT_EQ(flag.use_count(), 1);  // the ended sequence let go of its copies, once
}

TEST_F(EngineFrame, SecondWaitsStandStillWhilePausedAndEndWithTheOwner) {
  Probe* a = make("a");
  Probe* b = make("b");
  tw.frames(1);
  // Half a second is 30 frames. Ten pass before the pause and 25 after it, 35 in all, so a
  // resumes; had the 100 paused frames counted, it would have resumed before the check in the
  // middle.
  a->startSequence(a->waitThen(0.5));
  b->startSequence(b->waitThen(0.5));
  tw.frames(10);
  tw.w().clock().setTimeScale(0);
  tw.frames(100);
  EXPECT_EQ(count("a:waited"), 0);
  tw.w().destroy(&b->gameObject());
  tw.w().clock().setTimeScale(1);
  tw.frames(25);
  EXPECT_EQ(count("a:waited"), 1);
  EXPECT_EQ(count("b:waited"), 0);
}

TEST_F(EngineFrame, DestroyTakesChildrenAtTheEndOfTheFrame) {
  Probe* p = make("parent");
  Probe* c = make("child", &p->gameObject());
  Probe* other = make("other");
  tw.frames(1);
  // Only marks the object and its children; onDestroy follows in the next frame run. The child's
  // update count stays at 1, so a marked object gets no further update even in that last frame.
  tw.w().destroy(&p->gameObject());
  EXPECT_EQ(tw.w().find("child"), nullptr);  // gone from searches at once
  EXPECT_TRUE(c->gameObject().destroyed());
  tw.frames(1);
  EXPECT_EQ(count("child:destroy"), 1);
  EXPECT_EQ(count("parent:destroy"), 1);
  EXPECT_EQ(count("child:update"), 1);
  EXPECT_EQ(count("other:update"), 2);
  EXPECT_FALSE(other->gameObject().destroyed());
}

// The per-class lists: kept through later attaches, activation, parenting and destruction.
TEST_F(EngineFrame, ComponentSearchesKeepObjectOrderAndActiveState) {
  // Lists the probes' names in the order the search returns them, so order and membership are
  // checked together.
  auto names = [&](bool includeInactive) {
    std::vector<std::string> out;
    for (Probe* p : tw.w().findComponents<Probe>(includeInactive)) out.push_back(p->tagName);
    return out;
  };
  Probe* a = make("a");
  // Made between a and b without a probe, which reserves the second place in object order for one
  // attached later.
  GameObject* holder = tw.w().createObject("holder");
  Probe* b = make("b");
  EXPECT_EQ(names(false), (std::vector<std::string>{"a", "b"}));  // the list is built here
  // Joining later, on an earlier object: found in object order all the same.
  holder->addComponent<Probe>()->tagName = "h";
  // Created last, but as a child of holder it comes right after it and before b: object order
  // follows the hierarchy, not the time of creation.
  Probe* c = make("c", holder);
  EXPECT_EQ(names(false), (std::vector<std::string>{"a", "h", "b", "c"}));

  holder->setActive(false);  // hides its child too
  EXPECT_EQ(names(false), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(names(true), (std::vector<std::string>{"a", "h", "b", "c"}));
  EXPECT_FALSE(c->isActiveAndEnabled());
  // The move changes two things at once: c is active again, since no inactive parent stands above
  // it, and its place in the order shifts to after b.
  c->gameObject().setParent(&b->gameObject());  // out from under the hidden parent
  EXPECT_TRUE(c->gameObject().activeInHierarchy());
  EXPECT_EQ(names(false), (std::vector<std::string>{"a", "b", "c"}));
  b->gameObject().setActive(false);
  EXPECT_FALSE(c->gameObject().activeInHierarchy());

  tw.w().destroy(&a->gameObject());  // gone from searches at once, inactive included
  EXPECT_EQ(names(true), (std::vector<std::string>{"h", "b", "c"}));
  // Nothing active remains: a is destroyed, h is switched off, and b is switched off with c
  // beneath it.
  EXPECT_EQ(tw.w().findComponent<Probe>(), nullptr);
  holder->setActive(true);
  EXPECT_EQ(tw.w().findComponent<Probe>()->tagName, "h");
  // The frame finishes removing a; the list must come through that with its order unchanged.
  tw.frames(1);
  EXPECT_EQ(names(true), (std::vector<std::string>{"h", "b", "c"}));
}

TEST_F(EngineFrame, EventsFromOtherThreadsRunAtTheNextFrameStart) {
  make("a");
  std::thread t([&] { tw.w().mainQueue().post([] { gTrace.push_back("event"); }); });
  // Joining first means the post is complete before the trace is read, and shows that posting
  // alone runs nothing.
  t.join();
  EXPECT_TRUE(gTrace.empty());
  tw.frames(1);
  ASSERT_FALSE(gTrace.empty());
  // The event comes even before a:create, so the queue is emptied before new components are
  // created.
  EXPECT_EQ(gTrace.front(), "event");
}

TEST(EngineTransform, ParentingLookAtAndRotateAround) {
  test::TestWorld tw;
  auto* p = tw.w().createObject("p");
  auto* c = tw.w().createObject("c");
  p->setPosition({10, 0, 0});
  p->setEulerAngles({0, 90, 0});
  c->setPosition({10, 0, 5});
  c->setParent(p, true);  // keeps its world place
  EXPECT_NEAR(glm::distance(c->position(), vec3(10, 0, 5)), 0, 1e-4);
  c->setParent(nullptr, false);  // keeps its local values
  EXPECT_NEAR(glm::distance(c->position(), c->localPosition()), 0, 1e-6);

  auto* o = tw.w().createObject("o");
  o->lookAt({0, 0, -5});
  EXPECT_NEAR(glm::distance(o->forward(), vec3(0, 0, -1)), 0, 1e-4);
  o->setPosition({1, 0, 0});
  o->rotateAround({0, 0, 0}, kUp, 90);
  EXPECT_NEAR(glm::distance(o->position(), vec3(0, 0, -1)), 0, 1e-4);
  o->setEulerAngles({10, 200, 0});
  vec3 e = o->eulerAngles();
  EXPECT_NEAR(e.x, 10, 1e-3);
  EXPECT_NEAR(e.y, 200, 1e-3);
  EXPECT_NEAR(e.z, 0, 1e-3);
  o->translateLocal({0, 0, 1});
  quat half = slerpClamped(quat(1, 0, 0, 0), quatFromEuler({0, 90, 0}), 0.5f);
  EXPECT_NEAR(eulerFromQuat(half).y, 45, 1e-3);
}

}  // namespace
}  // namespace tz
