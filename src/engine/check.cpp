#include "engine/check.h"

#include <iostream>
#include <mutex>
#include <utility>

namespace tz {

namespace {
std::mutex& sinkMutex() {
  static std::mutex m;
  return m;
}
ContractLog& sink() {
  static ContractLog s;
  return s;
}
}  // namespace

ContractLog setContractLog(ContractLog s) {
  std::lock_guard lock(sinkMutex());
  return std::exchange(sink(), std::move(s));
}

namespace detail {
void contractBroken(const char* cond, const std::string& message, const char* file, int line) {
  std::string text = std::string(file) + ":" + std::to_string(line) + ": " + message + " (" + cond + ")";
  std::lock_guard lock(sinkMutex());
  if (sink())
    sink()(text);
  else
    std::cerr << "target-zero: " << text << std::endl;
}
}  // namespace detail

}  // namespace tz
