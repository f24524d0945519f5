#pragma once
// The schema steps in migrations/<engine>/NNN_*.sql, built into the binary in file order. An
// engine applies, at start and in one transaction, every step newer than the stored version.
#include <span>
#include <string_view>

namespace tzlb {

struct Migration {
  int version;
  std::string_view name;
  std::string_view sql;
};

std::span<const Migration> sqliteMigrations();
std::span<const Migration> postgresMigrations();

}  // namespace tzlb
