#pragma once
#include <cstddef>

namespace tz {

// Storage for timed-sequence coroutine frames. A game starts sequences all through a
// fight (an aim toggle is one); frames come from per-size free lists, so once a size has
// been used, starting another sequence of it allocates nothing. Frames sit on cache lines
// of their own: a resume then touches one line. Any thread may take and give back frames.
void* takeSequenceFrame(std::size_t bytes);
void giveBackSequenceFrame(void* frame, std::size_t bytes);

}  // namespace tz
