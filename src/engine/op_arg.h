#pragma once
#include <string>
#include <variant>

namespace tz {

// The argument a button, delayed call or script passes to an operation.
using OpArg = std::variant<std::monostate, int, std::string>;

enum class ArgKind { None, Int, Text };

inline ArgKind argKindOf(const OpArg& a) {
  if (std::holds_alternative<int>(a)) return ArgKind::Int;
  if (std::holds_alternative<std::string>(a)) return ArgKind::Text;
  return ArgKind::None;
}

inline const char* argKindName(ArgKind k) {
  switch (k) {
    case ArgKind::Int:
      return "an integer";
    case ArgKind::Text:
      return "a text";
    default:
      return "no argument";
  }
}

}  // namespace tz
