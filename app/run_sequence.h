// One whole run of Quarvelt: configuration, log, commands, end of run.
#pragma once

#include <cstdint>
#include <cstdio>

#include "core/config.h"
#include "manager/command_result.h"
#include "platform/env.h"

namespace qv {

// Runs Quarvelt with the program's arguments (argv[0] included) and returns
// the exit code. Listings, help and the echo of the log go to console; the
// messages no log can hold go to errors.
int RunQuarvelt(Env& env, int argc, const char* const* argv, std::FILE* console = stdout,
                std::FILE* errors = stderr);

// The exit code a finished run ends with: kCommandFailedExit when a command
// was not carried out; else AfterAnnounce when announcements were written,
// else AfterRequest when requests were processed (runFlags, see
// run_entry.h), a setting of 0 counting as not given; else 0.
int RunExitCode(const Config& config, uint16_t runFlags, CommandResult commands = kCommandOk);

}  // namespace qv
