#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace tz {

// The hash the preference store files its keys under: eight bytes a step, then a
// final mix. constexpr, so a key constant carries its hash from compile time and a
// typed read does not hash at all.
constexpr size_t prefKeyHash(std::string_view s) {
  constexpr uint64_t kMul = 0x9E3779B97F4A7C15ull;
  uint64_t h = 0x243F6A8885A308D3ull ^ s.size();
  size_t i = 0;
  auto word = [&](size_t n) {
    uint64_t w = 0;
    for (size_t k = 0; k < n; ++k) w |= uint64_t{static_cast<unsigned char>(s[i + k])} << (8 * k);
    return w;
  };
  for (; i + 8 <= s.size(); i += 8) h = (h ^ word(8)) * kMul, h ^= h >> 29;
  if (i < s.size()) h = (h ^ word(s.size() - i)) * kMul;
  h ^= h >> 32;
  h *= 0xD6E8FEB86659FD93ull;
  h ^= h >> 32;
  return static_cast<size_t>(h);
}

// A preference key that carries the kind of its value: Prefs::get(Key<float>) gives a
// float, and a Key<float> cannot be read as an int or a text. T is int32_t, float or
// std::string. The name is the exact stored text.
template <class T>
struct Key {
  static_assert(std::is_same_v<T, int32_t> || std::is_same_v<T, float> || std::is_same_v<T, std::string>,
                "a preference holds an int32, a float or a text");
  std::string_view name;
  size_t hash = prefKeyHash(name);
};

// A family of keys told apart by a slot suffix: slot 0 is the bare name, slots 1..N-1
// append the number ("curHealthenemy", "curHealthenemy1" … "curHealthenemy15").
// The names and their hashes are built once, so a lookup allocates and hashes nothing.
template <class T, int N>
class KeyFamily {
 public:
  explicit KeyFamily(std::string_view base) {
    for (int s = 0; s < N; ++s) {
      names_[s] = std::string(base) + (s == 0 ? "" : std::to_string(s));
      keys_[s] = Key<T>{names_[s]};
    }
  }
  // The keys point into names_.
  KeyFamily(const KeyFamily&) = delete;
  KeyFamily& operator=(const KeyFamily&) = delete;
  // A slot outside 0..N-1 reads as slot 0.
  Key<T> at(int slot) const { return keys_[slot >= 0 && slot < N ? slot : 0]; }

 private:
  std::array<std::string, N> names_;
  std::array<Key<T>, N> keys_;
};

}  // namespace tz
