// Many names of directories looked at in one go, for the real env: each
// directory opened once and every name looked up in it (never through a
// symbolic link), a large batch spread over a few threads that are done
// before the answer is given. A name costs about a microsecond of the
// kernel's time, most of it spent finding the entry, which threads do side
// by side.
#pragma once

#include <vector>

#include "platform/env.h"

namespace qv {

std::vector<std::vector<NameInfo>> StatNamesInDirectories(const std::vector<NameLookup>& lookups);

}  // namespace qv
