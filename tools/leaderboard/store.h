#pragma once
// Where the board lives. An engine keeps each name's best score and hands out the best rows;
// every call may come from any thread (engines keep a connection per caller, never share one).
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "rules.h"

namespace tzlb {

struct StoreError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

class Store {
 public:
  virtual ~Store() = default;
  // Applies the whole batch in one transaction and returns only once it is durable. A name
  // changes only when its score beats the stored one; the later arrival of a tie stays behind.
  // Names in one batch are distinct (the board merges repeats first).
  virtual void write(const std::vector<Entry>& batch) = 0;
  // Best score first, ties in the order the scores arrived.
  virtual std::vector<Entry> top(int limit) = 0;
  virtual const char* engine() const = 0;
  // How many batches may commit at once. A server that syncs several transactions together
  // gains from more; one file with one writer lock does not.
  virtual int writers() const { return 1; }
};

}  // namespace tzlb
