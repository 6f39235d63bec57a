// "quarvelt --check": reads the configuration and looks at the node it
// describes, without changing anything (no lock, no log, no rewrite).
#pragma once

#include <cstdio>
#include <string>

#include "platform/env.h"

namespace qv {

// The exit code of a run whose configuration is missing, unreadable or
// broken, and of a check that found a problem (EX_CONFIG), so that cron and
// scripts see it.
inline constexpr int kConfigErrorExit = 78;

// Whether the command words ask for the check.
bool IsCheckRequest(int argc, const char* const* argv, int firstWord);

// Prints one line per problem, or "configuration OK"; 0 or kConfigErrorExit.
int CheckNode(Env& env, const std::string& configPath, std::FILE* console);

}  // namespace qv
