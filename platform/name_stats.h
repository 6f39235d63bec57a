// Many names of directories looked at in one go, for the real env: every
// name looked up in its open directory (never through a symbolic link), a
// large batch spread over a few threads that are done before it returns.
// A name costs about a microsecond of the kernel's time, most of it spent
// finding the entry, which threads do side by side. The threads start on a
// directory's names as soon as they are given; the calling thread hands
// each directory's answers on as soon as they are there, and looks names
// up itself while it waits for them.
#pragma once

#include <vector>

#include "platform/env.h"

namespace qv {

void StatNamesInDirectories(const NextLookup& next, const NamesDone& done);

}  // namespace qv
