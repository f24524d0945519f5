#pragma once
#include <cstddef>
#include <cstdint>
#include <new>
#include <utility>

#include "engine/assert.h"
#include "engine/clock.h"
#include "engine/sequence_frames.h"
#include "platform/std_compat.h"

namespace tz {

// What a suspended timed sequence waits for. Plain data: a wait neither allocates nor
// builds a callable.
// A condition wait: the awaiter, which lives in the coroutine frame for as long as the
// sequence waits on it, asked once a frame.
struct PredicateWait {
  bool (*test)(PredicateWait&) = nullptr;
};

struct WakeCondition {
  enum class Kind : uint8_t { Frame, GameTime, Predicate };
  static constexpr int64_t kNotAFrameWait = INT64_MAX;
  // A wait for the next frame as the awaiter leaves it; the world, which knows the frame,
  // stamps it as soon as the resume returns (so the awaiter need not look at the clock).
  static constexpr int64_t kUnstamped = INT64_MIN;
  // A frame wait, the one a resume pass sees most, is decided by one compare.
  int64_t afterFrame = 0;  // Frame: resume in the first frame numbered above this
  union {
    double atTime = 0;         // GameTime: resume once game time reaches this
    PredicateWait* predicate;  // Predicate
  };
  Kind kind = Kind::Frame;

  bool ready(int64_t frame, double now) const {
    if (frame > afterFrame) return true;
    if (kind == Kind::Frame) return false;
    return kind == Kind::GameTime ? now >= atTime : predicate->test(*predicate);
  }
  void untilNextFrame() {
    afterFrame = kUnstamped;
    kind = Kind::Frame;
  }
  void stamp(int64_t frame) {
    if (afterFrame == kUnstamped) afterFrame = frame;
  }
  void untilTime(double t) {
    afterFrame = kNotAFrameWait;
    atTime = t;
    kind = Kind::GameTime;
  }
  void untilTrue(PredicateWait* p) {
    afterFrame = kNotAFrameWait;
    predicate = p;
    kind = Kind::Predicate;
  }
};

// A timed sequence: a C++20 coroutine owned by a component. It runs up to its first
// co_await when started, then the frame loop resumes it when its wait is over.
class Sequence {
 public:
  struct promise_type {
    WakeCondition wake;
    // The clock of the world that runs the sequence, set when its owner starts it.
    const Clock* clock = nullptr;
    Sequence get_return_object() {
      return Sequence(std::coroutine_handle<promise_type>::from_promise(*this));
    }
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception() { TZ_ASSERT(false, "a timed sequence let an exception escape"); }
    static void* operator new(std::size_t n) { return takeSequenceFrame(n); }
    static void operator delete(void* p, std::size_t n) { giveBackSequenceFrame(p, n); }
  };
  using Handle = std::coroutine_handle<promise_type>;

  Sequence() = default;
  explicit Sequence(Handle h) : h_(h) {}
  Sequence(Sequence&& o) noexcept : h_(std::exchange(o.h_, {})) {}
  Sequence& operator=(Sequence&& o) noexcept {
    if (this != &o) {
      reset();
      h_ = std::exchange(o.h_, {});
    }
    return *this;
  }
  ~Sequence() { reset(); }
  Handle release() { return std::exchange(h_, {}); }

 private:
  void reset() {
    if (h_) h_.destroy();
    h_ = {};
  }
  Handle h_{};
};

// Awaitables. Their suspension records the wake condition; a timed wait reads the owner's
// clock, which startSequence sets before the first resume (nothing else resumes a sequence).
struct WaitFrames {
  // A wait of 0 game seconds: ends in the next frame, whatever the time scale.
  bool await_ready() const noexcept { return false; }
  void await_suspend(Sequence::Handle h) const noexcept { h.promise().wake.untilNextFrame(); }
  void await_resume() const noexcept {}
};

struct WaitSeconds {
  double seconds;
  bool await_ready() const noexcept { return false; }
  void await_suspend(Sequence::Handle h) const noexcept {
    WakeCondition& w = h.promise().wake;
    if (seconds <= 0)
      w.untilNextFrame();
    else
      w.untilTime(h.promise().clock->gameTime() + seconds);
  }
  void await_resume() const noexcept {}
};

// Await it as a named local (`auto until = waitUntil(...); co_await until;`): g++ 12
// destroys the temporaries of a `co_await waitUntil(lambda)` expression twice, which
// frees whatever the lambda captured while it is still in use.
template <class F>
struct WaitUntil : PredicateWait {
  explicit WaitUntil(F p) : predicate(std::move(p)) {}
  F predicate;
  bool await_ready() { return predicate(); }
  void await_suspend(Sequence::Handle h) {
    test = [](PredicateWait& self) { return static_cast<bool>(static_cast<WaitUntil&>(self).predicate()); };
    h.promise().wake.untilTrue(this);
  }
  void await_resume() const noexcept {}
};

inline WaitFrames nextFrame() { return {}; }
inline WaitSeconds waitSeconds(double s) { return {s}; }
template <class F>
WaitUntil<F> waitUntil(F p) {
  return WaitUntil<F>(std::move(p));
}

}  // namespace tz
