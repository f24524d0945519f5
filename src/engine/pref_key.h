#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace tz {

// A preference key that carries the kind of its value: Prefs::get(Key<float>) gives a
// float, and a Key<float> cannot be read as an int or a text. T is int32_t, float or
// std::string. The name is the exact stored text.
template <class T>
struct Key {
  static_assert(std::is_same_v<T, int32_t> || std::is_same_v<T, float> || std::is_same_v<T, std::string>,
                "a preference holds an int32, a float or a text");
  std::string_view name;
};

// A family of keys told apart by a slot suffix: slot 0 is the bare name, slots 1..N-1
// append the number ("curHealthenemy", "curHealthenemy1" … "curHealthenemy15").
// The names are built once, so a lookup allocates nothing.
template <class T, int N>
class KeyFamily {
 public:
  explicit KeyFamily(std::string_view base) {
    for (int s = 0; s < N; ++s) names_[s] = std::string(base) + (s == 0 ? "" : std::to_string(s));
  }
  // A slot outside 0..N-1 reads as slot 0.
  Key<T> at(int slot) const { return {names_[slot >= 0 && slot < N ? slot : 0]}; }

 private:
  std::array<std::string, N> names_;
};

}  // namespace tz
