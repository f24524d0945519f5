#pragma once
// Contract breaks a caller can survive (a parent that would make a cycle): the call
// logs a warning naming the place and returns without effect. Broken invariants that
// leave the state unusable are TZ_ASSERT's (engine/assert.h); docs/errors.md has the rule.
#include <functional>
#include <string>

namespace tz {

// Where the warnings go: the app's warning log once a game runs, stderr before. Returns
// the sink it replaces, for the owner to put back.
using ContractLog = std::function<void(const std::string&)>;
ContractLog setContractLog(ContractLog sink);

// Routes the warnings to a sink for its own lifetime.
class ScopedContractLog {
 public:
  explicit ScopedContractLog(ContractLog sink) : outer_(setContractLog(std::move(sink))) {}
  ~ScopedContractLog() { setContractLog(std::move(outer_)); }
  ScopedContractLog(const ScopedContractLog&) = delete;
  ScopedContractLog& operator=(const ScopedContractLog&) = delete;

 private:
  ContractLog outer_;
};

namespace detail {
void contractBroken(const char* cond, const std::string& message, const char* file, int line);
}  // namespace detail

}  // namespace tz

// TZ_CHECK_OR_RETURN(cond, message[, value]): the message (any text, built only on a
// break) and the value returned, if the function returns one.
#define TZ_CHECK_OR_RETURN(cond, message, ...)                            \
  do {                                                                    \
    if (!(cond)) [[unlikely]] {                                           \
      ::tz::detail::contractBroken(#cond, (message), __FILE__, __LINE__); \
      return __VA_ARGS__;                                                 \
    }                                                                     \
  } while (false)
