// One whole run of Quarvelt: configuration, log, commands, end of run.
#pragma once

#include <cstdio>

#include "platform/env.h"

namespace qv {

// Runs Quarvelt with the program's arguments (argv[0] included) and returns
// the exit code.
int RunQuarvelt(Env& env, int argc, const char* const* argv, std::FILE* console = stdout);

}  // namespace qv
