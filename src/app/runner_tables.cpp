// The runner's tables: every file of commands and expectations is listed here, once.
#include "app/runner.h"

namespace tz {

const RunnerTables& runnerTables() {
  static const RunnerTables tables = [] {
    RunnerTables t;
    addCoreCommands(t);
    addFrontendCommands(t);
    addLevelCommands(t);
    addShooterCommands(t);
    addAdCommands(t);
    return t;
  }();
  return tables;
}

}  // namespace tz
