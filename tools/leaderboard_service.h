#pragma once
// The leaderboard service as a library: the leaderboard_server tool and the HTTP tests mount
// the same routes on their own server (tools/leaderboard/service.h lists them).
#include "leaderboard/board.h"
#include "leaderboard/guarded_server.h"
#include "leaderboard/service.h"
