#pragma once
#include <functional>
#include <vector>

namespace tz {

// Run-scoped statics (a selected level, single instances, once-per-run flags) register
// a reset here, so each test can start like a fresh program.
class RunStatics {
 public:
  static void add(std::function<void()> reset) { resets().push_back(std::move(reset)); }
  static void resetAll() {
    for (auto& r : resets()) r();
  }

 private:
  static std::vector<std::function<void()>>& resets() {
    static std::vector<std::function<void()>> r;
    return r;
  }
};

// A static value with its program-start value restored by RunStatics::resetAll().
template <class T>
class RunStatic {
 public:
  explicit RunStatic(T initial) : initial_(initial), value_(initial) {
    RunStatics::add([this] { value_ = initial_; });
  }
  operator T() const { return value_; }
  RunStatic& operator=(T v) {
    value_ = v;
    return *this;
  }
  T& get() { return value_; }

 private:
  T initial_;
  T value_;
};

}  // namespace tz
