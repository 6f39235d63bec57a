// The manager commands that hand a file operation to the TIC side: HATCH,
// SEND, RESCAN, ANNOUNCE and RETRY. Each checks its words, finds the area or user
// they name, and runs the action; an unknown area or user is reported, not a
// syntax error.
#pragma once

#include <string>
#include <vector>

#include "core/run_context.h"
#include "manager/command_outputs.h"
#include "manager/command_result.h"

namespace qv {

// Each takes the whole command, its name included, with a word count the
// interpreter has checked.
CommandResult HatchCommand(RunContext& run, const CommandOutputs& outputs,
                           const std::vector<std::string>& words);
CommandResult SendCommand(RunContext& run, const CommandOutputs& outputs,
                          const std::vector<std::string>& words);
CommandResult RescanCommand(RunContext& run, const CommandOutputs& outputs,
                            const std::vector<std::string>& words);
CommandResult AnnounceCommand(RunContext& run, const CommandOutputs& outputs,
                              const std::vector<std::string>& words);
CommandResult RetryCommand(RunContext& run, const CommandOutputs& outputs,
                           const std::vector<std::string>& words);

}  // namespace qv
