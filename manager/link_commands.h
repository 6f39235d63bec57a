// The manager commands that edit areas and links: ADD, REMOVE, DESCRIBE,
// ADDCRC, REMOVECRC and SETDAYS. They change the lists in memory only; the
// configuration file is written at the end of the run when one of them
// really changed something.
#pragma once

#include <string>
#include <vector>

#include "core/run_context.h"
#include "manager/command_outputs.h"
#include "manager/command_result.h"

namespace qv {

// Each takes the whole command, its name included, with a word count the
// interpreter has checked.
CommandResult AddCommand(RunContext& run, const CommandOutputs& outputs,
                         const std::vector<std::string>& words);
CommandResult RemoveCommand(RunContext& run, const CommandOutputs& outputs,
                            const std::vector<std::string>& words);
CommandResult DescribeCommand(RunContext& run, const CommandOutputs& outputs,
                              const std::vector<std::string>& words);
CommandResult AddCrcCommand(RunContext& run, const CommandOutputs& outputs,
                            const std::vector<std::string>& words);
CommandResult RemoveCrcCommand(RunContext& run, const CommandOutputs& outputs,
                               const std::vector<std::string>& words);
CommandResult SetDaysCommand(RunContext& run, const CommandOutputs& outputs,
                             const std::vector<std::string>& words);

}  // namespace qv
