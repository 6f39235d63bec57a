// A look at a node before it runs: whether every directory and file the
// configuration names is there and may be used as a run uses it, and
// whether its links and groups hang together. Nothing is created, changed
// or locked.
#pragma once

#include <string>
#include <vector>

#include "core/config.h"
#include "platform/env.h"

namespace qv {

// One line per problem found, in the order of the configuration's settings;
// empty when there is none.
std::vector<std::string> CheckConfig(Env& env, const Config& config);

}  // namespace qv
