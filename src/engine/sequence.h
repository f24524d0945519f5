#pragma once
#include <coroutine>
#include <cstdint>
#include <exception>
#include <functional>
#include <utility>

namespace tz {

// What a suspended timed sequence waits for.
struct WakeCondition {
  enum class Kind { Frame, GameTime, Predicate } kind = Kind::Frame;
  int64_t afterFrame = 0;  // Frame: resume in the first frame numbered above this
  double atTime = 0;       // GameTime: resume once game time reaches this
  std::function<bool()> predicate;
};

// A timed sequence: a C++20 coroutine owned by a component. It runs up to its first
// co_await when started, then the frame loop resumes it when its wait is over.
class Sequence {
 public:
  struct promise_type {
    WakeCondition wake;
    Sequence get_return_object() { return Sequence(std::coroutine_handle<promise_type>::from_promise(*this)); }
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception() { std::terminate(); }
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

// Awaitables. Their suspension records the wake condition; the clock supplies "now".
struct SequenceClock {
  static int64_t frame();
  static double gameTime();
};

struct WaitFrames {
  // A wait of 0 game seconds: ends in the next frame, whatever the time scale.
  bool await_ready() const noexcept { return false; }
  void await_suspend(Sequence::Handle h) const {
    h.promise().wake = {WakeCondition::Kind::Frame, SequenceClock::frame(), 0, {}};
  }
  void await_resume() const noexcept {}
};

struct WaitSeconds {
  double seconds;
  bool await_ready() const noexcept { return false; }
  void await_suspend(Sequence::Handle h) const {
    if (seconds <= 0)
      h.promise().wake = {WakeCondition::Kind::Frame, SequenceClock::frame(), 0, {}};
    else
      h.promise().wake = {WakeCondition::Kind::GameTime, 0, SequenceClock::gameTime() + seconds, {}};
  }
  void await_resume() const noexcept {}
};

// Await it as a named local (`auto until = waitUntil(...); co_await until;`): g++ 12
// destroys the temporaries of a `co_await waitUntil(lambda)` expression twice, which
// frees whatever the lambda captured while it is still in use.
struct WaitUntil {
  std::function<bool()> predicate;
  bool await_ready() const { return predicate(); }
  void await_suspend(Sequence::Handle h) {
    h.promise().wake = {WakeCondition::Kind::Predicate, 0, 0, std::move(predicate)};
  }
  void await_resume() const noexcept {}
};

inline WaitFrames nextFrame() { return {}; }
inline WaitSeconds waitSeconds(double s) { return {s}; }
inline WaitUntil waitUntil(std::function<bool()> p) { return {std::move(p)}; }

}  // namespace tz
