#pragma once
// The whole board straight from the database, past the service's row limit, for checks.
#include <string>
#include <vector>

#include "rules.h"

namespace tzlb {

// Also runs SQLite's integrity check: a file that does not open clean is an error.
bool readSqliteBoard(const std::string& path, std::vector<Entry>& all, std::string& error);
bool readPostgresBoard(const std::string& conninfo, std::vector<Entry>& all, std::string& error);

}  // namespace tzlb
