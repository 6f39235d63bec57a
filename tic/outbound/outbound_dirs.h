// Every outbound directory there is on the disk: the one list that the
// clean-ups of the outbound walk.
#pragma once

#include <string>
#include <vector>

#include "core/config.h"
#include "platform/env.h"

namespace qv {

// The main outbound and the directories beside it of other zones
// ("outbound", "outbound.002"), the same for each configured zone outbound,
// and the point directories ("*.pnt") inside all of them: those that exist,
// each once, with a trailing '/', sorted.
std::vector<std::string> OutboundDirectories(Env& env, const Config& config);

}  // namespace qv
