// "quarvelt --check": reads the configuration and looks at the node it
// describes, without changing anything (no lock, no log, no rewrite).
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "app/config_location.h"
#include "app/exit_codes.h"
#include "core/config.h"
#include "platform/env.h"

namespace qv {

// Names the file it checks (or every place it looked), then prints one line
// per problem, or "configuration OK"; 0 or kConfigErrorExit.
int CheckNode(Env& env, const ConfigLocation& location, std::FILE* console);

// The AfterAnnounce and AfterRequest codes that a caller could not tell
// from the program's own exit codes, or that no exit code can carry.
std::vector<std::string> ExitCodeProblems(const Config& config);

}  // namespace qv
