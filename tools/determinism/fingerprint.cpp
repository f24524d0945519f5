// Prints the fingerprint (fingerprint.h): one "NAME HASH" line a section. compare.sh
// builds this with each compiler and standard library at hand and compares the lines.
#include "tools/determinism/fingerprint.h"

#include <cinttypes>
#include <cstdio>

int main() {
  for (auto& [name, h] : tz::fingerprint::compute()) std::printf("%s %016" PRIx64 "\n", name.c_str(), h);
  return 0;
}
